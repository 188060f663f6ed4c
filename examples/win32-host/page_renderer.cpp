#include "page_renderer.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdio>

using Microsoft::WRL::ComPtr;

namespace {

// Returns from the enclosing function when a WIC call fails.
#define RETURN_IF_FAILED(call)   \
  do {                           \
    const HRESULT hr_ = (call);  \
    if (FAILED(hr_)) return hr_; \
  } while (0)

HRESULT OpenImage(IWICImagingFactory* factory, const std::wstring& image, ComPtr<IWICBitmapFrameDecode>& frame) {
  ComPtr<IWICBitmapDecoder> decoder;
  RETURN_IF_FAILED(factory->CreateDecoderFromFilename(image.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder));
  return decoder->GetFrame(0, &frame);
}

HRESULT MakeFactory(ComPtr<IWICImagingFactory>& factory) {
  return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
}

// A request line is two decimal numbers and one space: "<page index> <dpi>".
bool ParseRequest(const std::string& line, UINT& index, UINT& dpi) {
  const size_t space = line.find(' ');
  if (space == std::string::npos || space == 0 || space + 1 == line.size()) return false;
  UINT* fields[] = {&index, &dpi};
  const std::string parts[] = {line.substr(0, space), line.substr(space + 1)};
  for (int i = 0; i < 2; ++i) {
    if (parts[i].size() > 9) return false;  // no overflow; the library's numbers are small
    UINT value = 0;
    for (char c : parts[i]) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + UINT(c - '0');
    }
    *fields[i] = value;
  }
  return dpi > 0;
}

bool WriteAll(HANDLE pipe, const char* bytes, DWORD size) {
  DWORD written = 0;
  return WriteFile(pipe, bytes, size, &written, nullptr) && written == size;
}

}  // namespace

UINT PixelsAt(double points, UINT dpi) {
  const double pixels = std::lround(points * dpi / 72.0);
  return pixels < 1 ? 1 : UINT(pixels);
}

HRESULT ReadPageSize(const std::wstring& image, double& widthPt, double& heightPt) {
  ComPtr<IWICImagingFactory> factory;
  RETURN_IF_FAILED(MakeFactory(factory));
  ComPtr<IWICBitmapFrameDecode> frame;
  RETURN_IF_FAILED(OpenImage(factory.Get(), image, frame));
  UINT width = 0, height = 0;
  double dpiX = 0, dpiY = 0;
  RETURN_IF_FAILED(frame->GetSize(&width, &height));
  RETURN_IF_FAILED(frame->GetResolution(&dpiX, &dpiY));
  if (!(dpiX > 0)) dpiX = 96;
  if (!(dpiY > 0)) dpiY = 96;
  widthPt = width * 72.0 / dpiX;
  heightPt = height * 72.0 / dpiY;
  return width && height ? S_OK : E_INVALIDARG;
}

HRESULT RenderPage(const Page& page, UINT dpi, std::wstring& written) {
  ComPtr<IWICImagingFactory> factory;
  RETURN_IF_FAILED(MakeFactory(factory));
  ComPtr<IWICBitmapFrameDecode> frame;
  RETURN_IF_FAILED(OpenImage(factory.Get(), page.image, frame));

  // Decode to 32-bit BGRA, then scale to the page's size at the asked resolution.
  ComPtr<IWICFormatConverter> converter;
  RETURN_IF_FAILED(factory->CreateFormatConverter(&converter));
  RETURN_IF_FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                         nullptr, 0.0, WICBitmapPaletteTypeCustom));
  const UINT width = PixelsAt(page.widthPt, dpi), height = PixelsAt(page.heightPt, dpi);
  ComPtr<IWICBitmapScaler> scaler;
  RETURN_IF_FAILED(factory->CreateBitmapScaler(&scaler));
  RETURN_IF_FAILED(scaler->Initialize(converter.Get(), width, height, WICBitmapInterpolationModeFant));

  // The library names the file: the page's prefix, a hyphen, the resolution, ".png".
  wchar_t suffix[32];
  std::swprintf(suffix, 32, L"-%u.png", dpi);
  written = page.prefix + suffix;
  const std::wstring partial = written + L".partial";

  ComPtr<IWICStream> stream;
  RETURN_IF_FAILED(factory->CreateStream(&stream));
  RETURN_IF_FAILED(stream->InitializeFromFilename(partial.c_str(), GENERIC_WRITE));
  ComPtr<IWICBitmapEncoder> encoder;
  RETURN_IF_FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder));
  RETURN_IF_FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  ComPtr<IWICBitmapFrameEncode> target;
  RETURN_IF_FAILED(encoder->CreateNewFrame(&target, nullptr));
  RETURN_IF_FAILED(target->Initialize(nullptr));
  RETURN_IF_FAILED(target->SetSize(width, height));
  RETURN_IF_FAILED(target->SetResolution(dpi, dpi));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  RETURN_IF_FAILED(target->SetPixelFormat(&format));
  RETURN_IF_FAILED(target->WriteSource(scaler.Get(), nullptr));
  RETURN_IF_FAILED(target->Commit());
  RETURN_IF_FAILED(encoder->Commit());
  // Let go of everything that holds the stream, so that the file is closed before the rename.
  target.Reset();
  encoder.Reset();
  stream.Reset();

  // Complete or absent: the library takes any file of that name as the page's image.
  if (!MoveFileExW(partial.c_str(), written.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    DeleteFileW(partial.c_str());
    return hr;
  }
  return S_OK;
}

void RunRenderer(const std::vector<Page>& pages, HANDLE requests, HANDLE replies, HANDLE stop) {
  // WIC needs COM on this thread; a multi-threaded apartment needs no message loop.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string pending;
  for (;;) {
    // Polling the pipe, rather than blocking in ReadFile, lets the host stop the thread
    // while the library still holds its own copies of the pipe handles.
    DWORD available = 0;
    if (!PeekNamedPipe(requests, nullptr, 0, nullptr, &available, nullptr)) break;  // every writer is gone
    if (available == 0) {
      if (WaitForSingleObject(stop, 5) == WAIT_OBJECT_0) break;
      continue;
    }
    char bytes[64];
    DWORD read = 0;
    if (!ReadFile(requests, bytes, available < sizeof bytes ? available : DWORD(sizeof bytes), &read, nullptr) ||
        read == 0)
      break;
    pending.append(bytes, read);

    // A request may arrive in pieces; answer each complete line, in order.
    bool broken = false;
    for (size_t end; !broken && (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      UINT index = 0, dpi = 0;
      std::wstring written;
      const bool drawn = ParseRequest(line, index, dpi) && index < pages.size() &&
                         SUCCEEDED(RenderPage(pages[index], dpi, written));
      broken = drawn ? !WriteAll(replies, "OK\n", 3) : !WriteAll(replies, "ERR\n", 4);
    }
    // The library's lines are a few bytes long; a long line without an end is no request.
    if (!broken && pending.size() > 256) {
      pending.clear();
      broken = !WriteAll(replies, "ERR\n", 4);
    }
    if (broken) break;
  }
  if (SUCCEEDED(com)) CoUninitialize();
}
