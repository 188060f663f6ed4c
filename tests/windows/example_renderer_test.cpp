// The example host's renderer (examples/win32-host) against the library's own request
// code: RasterPipe sends real requests over real pipes, the renderer's loop answers on its
// thread, and the PNG it writes must have the page's size at the asked resolution, made
// from the host's image with WIC. Runs under Wine.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "document/raster_pipe.h"
#include "page_renderer.h"
#include "tests/support/temp_folder.h"

namespace {

using Microsoft::WRL::ComPtr;

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

struct Image {
  UINT width = 0, height = 0;
  double dpiX = 0, dpiY = 0;
  std::vector<BYTE> bgra;  // 4 bytes a pixel, rows top to bottom
  const BYTE* At(UINT x, UINT y) const { return &bgra[(size_t(y) * width + x) * 4]; }
};

class ExampleRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_PPV_ARGS(&factory_))));
    HANDLE hostRequestWrite = nullptr, hostReplyRead = nullptr;
    ASSERT_TRUE(CreatePipe(&requestRead_, &hostRequestWrite, nullptr, 0));
    ASSERT_TRUE(CreatePipe(&hostReplyRead, &replyWrite_, nullptr, 0));
    // The library's side, as QP_StartPrintV3 sets it up: its own duplicates of the handles.
    pipe_.Open(hostReplyRead, hostRequestWrite);
    CloseHandle(hostRequestWrite);
    CloseHandle(hostReplyRead);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    StopRenderer();
    for (HANDLE h : {requestRead_, replyWrite_, stop_})
      if (h) CloseHandle(h);
    factory_.Reset();
    CoUninitialize();
  }

  // A host page image: the left half red, the right half blue, recording dpi.
  std::wstring WriteHostImage(const std::string& name, UINT width, UINT height, double dpi) {
    const std::wstring path = Wide(folder_.Windows(name));
    std::vector<BYTE> pixels(size_t(width) * height * 4);
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x) {
        BYTE* p = &pixels[(size_t(y) * width + x) * 4];
        const bool left = x < width / 2;
        p[0] = left ? 0 : 255;  // B
        p[1] = 0;
        p[2] = left ? 255 : 0;  // R
        p[3] = 255;
      }
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    EXPECT_HRESULT_SUCCEEDED(factory_->CreateStream(&stream));
    EXPECT_HRESULT_SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE));
    EXPECT_HRESULT_SUCCEEDED(factory_->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder));
    EXPECT_HRESULT_SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
    EXPECT_HRESULT_SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr));
    EXPECT_HRESULT_SUCCEEDED(frame->Initialize(nullptr));
    EXPECT_HRESULT_SUCCEEDED(frame->SetSize(width, height));
    EXPECT_HRESULT_SUCCEEDED(frame->SetResolution(dpi, dpi));
    EXPECT_HRESULT_SUCCEEDED(frame->SetPixelFormat(&format));
    EXPECT_HRESULT_SUCCEEDED(frame->WritePixels(height, width * 4, UINT(pixels.size()), pixels.data()));
    EXPECT_HRESULT_SUCCEEDED(frame->Commit());
    EXPECT_HRESULT_SUCCEEDED(encoder->Commit());
    return path;
  }

  Image Decode(const std::u16string& path) {
    Image image;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    EXPECT_HRESULT_SUCCEEDED(factory_->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                                 WICDecodeMetadataCacheOnLoad, &decoder));
    if (!decoder) return image;
    EXPECT_HRESULT_SUCCEEDED(decoder->GetFrame(0, &frame));
    EXPECT_HRESULT_SUCCEEDED(frame->GetSize(&image.width, &image.height));
    EXPECT_HRESULT_SUCCEEDED(frame->GetResolution(&image.dpiX, &image.dpiY));
    EXPECT_HRESULT_SUCCEEDED(factory_->CreateFormatConverter(&converter));
    EXPECT_HRESULT_SUCCEEDED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                                   WICBitmapPaletteTypeCustom));
    image.bgra.resize(size_t(image.width) * image.height * 4);
    EXPECT_HRESULT_SUCCEEDED(converter->CopyPixels(nullptr, image.width * 4, UINT(image.bgra.size()),
                                                   image.bgra.data()));
    return image;
  }

  Page MakePage(const std::string& imageName, UINT width, UINT height, double dpi, const std::string& prefix) {
    Page page;
    page.image = WriteHostImage(imageName, width, height, dpi);
    page.prefix = Wide(folder_.Windows(prefix));
    EXPECT_HRESULT_SUCCEEDED(ReadPageSize(page.image, page.widthPt, page.heightPt));
    return page;
  }

  void StartRenderer() {
    renderer_ = std::thread(RunRenderer, std::cref(pages_), requestRead_, replyWrite_, stop_);
  }
  void StopRenderer() {
    if (!renderer_.joinable()) return;
    SetEvent(stop_);
    renderer_.join();
  }

  // What RequestImage raised, or 0 when it returned `path`.
  HRESULT Request(uint32_t index, uint32_t dpi, const Page& page, std::u16string& path) {
    try {
      path = pipe_.RequestImage(index, dpi, std::u16string(page.prefix.begin(), page.prefix.end()));
      return S_OK;
    } catch (const Failure& failure) {
      return failure.hr;
    }
  }

  TempFolder folder_;
  ComPtr<IWICImagingFactory> factory_;
  RasterPipe pipe_;
  HANDLE requestRead_ = nullptr, replyWrite_ = nullptr, stop_ = nullptr;
  std::vector<Page> pages_;
  std::thread renderer_;
};

TEST_F(ExampleRenderer, APageIsItsImageAtTheResolutionItRecords) {
  // 8.5 x 11 inches; PNG keeps the resolution in whole pixels per metre.
  const Page page = MakePage("scan.png", 850, 1100, 100.0, "p");
  EXPECT_NEAR(page.widthPt, 612.0, 0.01);
  EXPECT_NEAR(page.heightPt, 792.0, 0.01);
  std::wstring written;
  EXPECT_EQ(RenderPage(page, 72, written), S_OK);
  EXPECT_EQ(written, page.prefix + L"-72.png");
  const Image image = Decode(std::u16string(written.begin(), written.end()));
  EXPECT_EQ(image.width, 612u);
  EXPECT_EQ(image.height, 792u);
  EXPECT_EQ(PixelsAt(612.0, 120), 1020u);
  EXPECT_EQ(PixelsAt(100.0, 120), 167u);  // 166.67 rounds up
  EXPECT_EQ(PixelsAt(0.1, 120), 1u);      // never an empty image
  double width = 0, height = 0;
  EXPECT_FALSE(SUCCEEDED(ReadPageSize(Wide(folder_.Windows("missing.png")), width, height)));
}

TEST_F(ExampleRenderer, AnswersTheLibrarysRequestsWithImagesOfTheAskedSize) {
  pages_.push_back(MakePage("first.png", 40, 20, 72.0, "page-1"));   // 40 x 20 points
  pages_.push_back(MakePage("second.png", 120, 60, 144.0, "page-2"));  // 60 x 30 points
  StartRenderer();

  struct Case {
    uint32_t index, dpi;
    UINT width, height;
  };
  for (const Case& c : {Case{0, 120, 67, 33}, Case{0, 300, 167, 83}, Case{1, 120, 100, 50}, Case{1, 300, 250, 125}}) {
    SCOPED_TRACE(testing::Message() << "page index " << c.index << " at " << c.dpi << " dpi");
    std::u16string path;
    ASSERT_EQ(Request(c.index, c.dpi, pages_[c.index], path), S_OK);
    const std::wstring expected = pages_[c.index].prefix + L"-" + std::to_wstring(c.dpi) + L".png";
    EXPECT_EQ(Wide(path), expected);
    const Image image = Decode(path);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    EXPECT_NEAR(image.dpiX, c.dpi, 0.05);  // whole pixels per metre in the PNG
    // Scaled, not cropped: red on the left, blue on the right, opaque.
    const BYTE* left = image.At(image.width / 8, image.height / 2);
    const BYTE* right = image.At(image.width - 1 - image.width / 8, image.height / 2);
    EXPECT_GT(left[2], 200);
    EXPECT_LT(left[0], 50);
    EXPECT_GT(right[0], 200);
    EXPECT_LT(right[2], 50);
    EXPECT_EQ(left[3], 255);
    // Only the finished file is left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(expected + L".partial")));
  }
}

TEST_F(ExampleRenderer, RefusesWhatItCannotDrawAtOnceAndGoesOn) {
  pages_.push_back(MakePage("only.png", 40, 20, 72.0, "page-1"));
  Page broken;
  broken.image = Wide(folder_.Windows("not-there.png"));
  broken.prefix = Wide(folder_.Windows("page-2"));
  broken.widthPt = broken.heightPt = 72.0;
  pages_.push_back(broken);
  Page outside;  // a page the renderer does not have
  outside.prefix = Wide(folder_.Windows("page-3"));
  StartRenderer();

  // "ERR\n" is no "OK": the library fails the page with E_FAIL instead of waiting.
  std::u16string path;
  EXPECT_EQ(Request(1, 120, pages_[1], path), E_FAIL);
  EXPECT_EQ(Request(2, 120, outside, path), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(pages_[1].prefix + L"-120.png")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(outside.prefix + L"-120.png")));
  // The next request is answered as usual.
  ASSERT_EQ(Request(0, 120, pages_[0], path), S_OK);
  EXPECT_EQ(Decode(path).width, 67u);
}

TEST_F(ExampleRenderer, MalformedLinesAreRefusedOneReplyEach) {
  StartRenderer();
  HANDLE write = pipe_.writeHandle, read = pipe_.readHandle;
  const std::string lines = "x 120\n0\n0 0\n 1 120\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(write, lines.data(), DWORD(lines.size()), &written, nullptr));
  std::string replies;
  for (int waited = 0; replies.size() < 16 && waited < 10000; waited += 5) {
    DWORD available = 0;
    ASSERT_TRUE(PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr));
    if (!available) {
      Sleep(5);
      continue;
    }
    char bytes[64];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(read, bytes, available < 64 ? available : 64, &got, nullptr));
    replies.append(bytes, got);
  }
  EXPECT_EQ(replies, "ERR\nERR\nERR\nERR\n");
}

TEST_F(ExampleRenderer, EndsWhenTheRequestPipeHasNoWriterLeft) {
  StartRenderer();
  // The library's duplicate was the last writer: closing it breaks the pipe, and the loop
  // ends by itself, without the stop event.
  CloseHandle(pipe_.writeHandle);
  pipe_.writeHandle = nullptr;
  renderer_.join();
  EXPECT_EQ(WaitForSingleObject(stop_, 0), DWORD(WAIT_TIMEOUT));
}

}  // namespace
