#include "testing/wine/replay_print_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/graphics/pdf_file.h"
#include "platform/graphics/print_control_properties.h"
#include "platform/printing/print_job_target.h"

namespace qp::graphics {
namespace {

constexpr double kDipsPerInch = 96.0;
constexpr double kPointsPerDip = 72.0 / 96.0;
constexpr DWORD kErrorWriteFault = 29;  // ERROR_WRITE_FAULT

std::wstring Widen(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Hands every call of a command list, in order, to a device context. The list's
// BeginDraw and EndDraw are the context's: EndDraw answers whether the drawing worked.
// The SDK declares Direct2D's methods __declspec(nothrow), so their overrides say noexcept.
class ReplaySink final : public RuntimeClass<ID2D1CommandSink> {
 public:
  explicit ReplaySink(ID2D1DeviceContext* context) : dc_(context) {}

  HRESULT STDMETHODCALLTYPE BeginDraw() noexcept override {
    dc_->BeginDraw();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndDraw() noexcept override { return dc_->EndDraw(nullptr, nullptr); }
  HRESULT STDMETHODCALLTYPE SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) noexcept override {
    dc_->SetAntialiasMode(mode);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTags(D2D1_TAG tag1, D2D1_TAG tag2) noexcept override {
    dc_->SetTags(tag1, tag2);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) noexcept override {
    dc_->SetTextAntialiasMode(mode);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextRenderingParams(IDWriteRenderingParams* params) noexcept override {
    dc_->SetTextRenderingParams(params);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) noexcept override {
    dc_->SetTransform(transform);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND blend) noexcept override {
    dc_->SetPrimitiveBlend(blend);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetUnitMode(D2D1_UNIT_MODE mode) noexcept override {
    dc_->SetUnitMode(mode);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* color) noexcept override {
    dc_->Clear(color);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                                         const DWRITE_GLYPH_RUN_DESCRIPTION* description, ID2D1Brush* brush,
                                         DWRITE_MEASURING_MODE mode) noexcept override {
    dc_->DrawGlyphRun(origin, run, description, brush, mode);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width,
                                     ID2D1StrokeStyle* style) noexcept override {
    dc_->DrawLine(p0, p1, brush, width, style);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width,
                                         ID2D1StrokeStyle* style) noexcept override {
    dc_->DrawGeometry(geometry, brush, width, style);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width,
                                          ID2D1StrokeStyle* style) noexcept override {
    dc_->DrawRectangle(rect, brush, width, style);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                                       D2D1_INTERPOLATION_MODE mode, const D2D1_RECT_F* source,
                                       const D2D1_MATRIX_4X4_F* perspective) noexcept override {
    dc_->DrawBitmap(bitmap, destination, opacity, mode, source, perspective);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* rect,
                                      D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) noexcept override {
    dc_->DrawImage(image, offset, rect, mode, composite);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawGdiMetafile(ID2D1GdiMetafile* metafile, const D2D1_POINT_2F* offset) noexcept override {
    dc_->DrawGdiMetafile(metafile, offset);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FillMesh(ID2D1Mesh* mesh, ID2D1Brush* brush) noexcept override {
    dc_->FillMesh(mesh, brush);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, const D2D1_RECT_F* destination,
                                            const D2D1_RECT_F* source) noexcept override {
    dc_->FillOpacityMask(mask, brush, destination, source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacity) noexcept override {
    dc_->FillGeometry(geometry, brush, opacity);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) noexcept override {
    dc_->FillRectangle(rect, brush);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) noexcept override {
    dc_->PushAxisAlignedClip(rect, mode);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PushLayer(const D2D1_LAYER_PARAMETERS1* parameters, ID2D1Layer* layer) noexcept override {
    dc_->PushLayer(parameters, layer);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PopAxisAlignedClip() noexcept override {
    dc_->PopAxisAlignedClip();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PopLayer() noexcept override {
    dc_->PopLayer();
    return S_OK;
  }

 private:
  ID2D1DeviceContext* const dc_;
};

// A page as printed: one RGB image of the paper filling a page of the page's size in
// points. Premultiplied BGRA rows go onto white paper.
HRESULT EncodePaper(const D2D1_MAPPED_RECT& pixels, uint32_t width, uint32_t height, D2D_SIZE_F size,
                    EncodedPage& page) {
  try {
    EncodedImage image;
    image.width = width;
    image.height = height;
    image.colorSpace = "/DeviceRGB";
    image.interpolate = false;  // printer pixels, one for one
    Deflater out(image.data);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* p = pixels.bits + size_t(y) * pixels.pitch;
      uint8_t* o = row.data();
      for (uint32_t x = 0; x < width; ++x, p += 4) {
        const uint8_t paper = uint8_t(255 - p[3]);
        *o++ = uint8_t(std::min(255, p[2] + paper));
        *o++ = uint8_t(std::min(255, p[1] + paper));
        *o++ = uint8_t(std::min(255, p[0] + paper));
      }
      out.Add(row.data(), row.size());
    }
    if (!out.Finish()) return E_OUTOFMEMORY;
    page.width = size.width * kPointsPerDip;
    page.height = size.height * kPointsPerDip;
    page.content =
        "q " + PdfNumber(page.width) + " 0 0 " + PdfNumber(page.height) + " 0 0 cm /Im0 Do Q\n";
    page.images.push_back(std::move(image));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

class ReplayPrintControl final : public RuntimeClass<ID2D1PrintControl> {
 public:
  ReplayPrintControl(ComPtr<ID2D1Device> device, ComPtr<IQpPrintJobTarget> target, float dpi)
      : device_(std::move(device)), target_(std::move(target)), dpi_(dpi) {}
  ~ReplayPrintControl() override {
    // Released without Close: the job was abandoned.
    if (!closed_) Abandon();
  }

  // Opens the job's output file; fails with the file's error.
  HRESULT Start() {
    path_ = Widen(target_->PartialOutputPath());
    if (path_.empty()) return E_UNEXPECTED;
    file_ = _wfopen(path_.c_str(), L"wb");
    if (!file_) return LastError();
    pdf_ = std::make_unique<PdfFile>(file_);
    if (!pdf_->Begin()) {
      Abandon();
      return HRESULT_FROM_WIN32(kErrorWriteFault);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE AddPage(ID2D1CommandList* commandList, D2D_SIZE_F pageSize, IStream* pagePrintTicketStream,
                                    D2D1_TAG* tag1, D2D1_TAG* tag2) noexcept override {
    std::lock_guard guard(lock_);
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    if (closed_) return D2DERR_PRINT_JOB_CLOSED;
    if (!commandList || !(pageSize.width > 0) || !(pageSize.height > 0)) return E_INVALIDARG;
    if (target_->IsCancelled()) {
      Abandon();
      return kPrintJobCancelled;
    }
    EncodedPage page;
    // Wine's Stream also replays a list that is still open, so such a page is printed
    // with what it holds so far.
    HRESULT hr = RenderPage(commandList, pageSize, page);
    if (SUCCEEDED(hr) && !pdf_->WritePage(page)) hr = HRESULT_FROM_WIN32(kErrorWriteFault);
    if (FAILED(hr)) {
      Abandon();
      return hr;
    }
    target_->PageAdded(pageSize.width, pageSize.height);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Close() noexcept override {
    std::lock_guard guard(lock_);
    if (closed_) return D2DERR_PRINT_JOB_CLOSED;
    if (target_->IsCancelled()) {
      Abandon();
      return kPrintJobCancelled;
    }
    const bool finished = pdf_->Finish();
    pdf_.reset();
    const bool flushed = std::fflush(file_) == 0;
    std::fclose(file_);
    file_ = nullptr;
    closed_ = true;
    if (!finished || !flushed) {
      DeleteFileW(path_.c_str());
      return HRESULT_FROM_WIN32(kErrorWriteFault);
    }
    return target_->JobClosed();
  }

 private:
  // The page's drawings on white paper at the raster resolution, read back and encoded.
  HRESULT RenderPage(ID2D1CommandList* commands, D2D_SIZE_F size, EncodedPage& page) {
    const double scale = dpi_ / kDipsPerInch;
    const double w = std::round(size.width * scale), h = std::round(size.height * scale);
    ComPtr<ID2D1DeviceContext> dc;
    HRESULT hr = device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc);
    if (FAILED(hr)) return hr;
    const double most = dc->GetMaximumBitmapSize();
    if (!(w <= most && h <= most)) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    const D2D1_SIZE_U pixels{std::max(1u, UINT32(w)), std::max(1u, UINT32(h))};
    const D2D1_PIXEL_FORMAT format{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    const D2D1_BITMAP_PROPERTIES1 targetProperties{format, dpi_, dpi_, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    ComPtr<ID2D1Bitmap1> paper;
    hr = dc->CreateBitmap(pixels, nullptr, 0, &targetProperties, &paper);
    if (FAILED(hr)) return hr;
    dc->SetTarget(paper.Get());
    // Wine keeps 96 dpi when the target is set; Windows takes the bitmap's.
    dc->SetDpi(dpi_, dpi_);
    dc->BeginDraw();
    const D2D1_COLOR_F white{1, 1, 1, 1};
    dc->Clear(&white);
    hr = dc->EndDraw(nullptr, nullptr);
    if (FAILED(hr)) return hr;

    ComPtr<ReplaySink> sink = Make<ReplaySink>(dc.Get());
    if (!sink) return E_OUTOFMEMORY;
    hr = commands->Stream(sink.Get());
    if (FAILED(hr)) return hr;
    dc->SetTarget(nullptr);

    const D2D1_BITMAP_PROPERTIES1 readProperties{
        format, dpi_, dpi_, D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    ComPtr<ID2D1Bitmap1> readable;
    hr = dc->CreateBitmap(pixels, nullptr, 0, &readProperties, &readable);
    if (FAILED(hr)) return hr;
    hr = readable->CopyFromBitmap(nullptr, paper.Get(), nullptr);
    if (FAILED(hr)) return hr;
    D2D1_MAPPED_RECT mapped{};
    hr = readable->Map(D2D1_MAP_OPTIONS_READ, &mapped);
    if (FAILED(hr)) return hr;
    hr = EncodePaper(mapped, pixels.width, pixels.height, size, page);
    readable->Unmap();
    return hr;
  }

  // Stops the job: no further byte reaches the file, and what is there is removed, so
  // that nothing that looks like a finished job is left behind.
  void Abandon() {
    pdf_.reset();
    if (file_) {
      std::fclose(file_);
      file_ = nullptr;
      DeleteFileW(path_.c_str());
    }
    closed_ = true;
  }

  const ComPtr<ID2D1Device> device_;
  const ComPtr<IQpPrintJobTarget> target_;
  const float dpi_;
  std::mutex lock_;
  std::wstring path_;
  FILE* file_ = nullptr;
  std::unique_ptr<PdfFile> pdf_;
  bool closed_ = false;
};

}  // namespace

HRESULT CreateReplayPrintControl(ID2D1Device* device, IWICImagingFactory* wicFactory,
                                 IPrintDocumentPackageTarget* documentTarget,
                                 const D2D1_PRINT_CONTROL_PROPERTIES* printControlProperties,
                                 ID2D1PrintControl** printControl) {
  if (!device || !wicFactory || !documentTarget || !printControl) return E_INVALIDARG;
  *printControl = nullptr;
  D2D1_PRINT_CONTROL_PROPERTIES properties;
  if (!ReadPrintControlProperties(printControlProperties, properties)) return E_INVALIDARG;
  // The print system's target answers the job interface when it takes PDF jobs.
  ComPtr<IQpPrintJobTarget> job;
  if (FAILED(documentTarget->QueryInterface(IID_PPV_ARGS(&job))) || !job) return D2DERR_PRINT_FORMAT_NOT_SUPPORTED;
  try {
    ComPtr<ReplayPrintControl> control = Make<ReplayPrintControl>(ComPtr<ID2D1Device>(device), std::move(job),
                                                                  properties.rasterDPI);
    if (!control) return E_OUTOFMEMORY;
    if (HRESULT hr = control->Start(); FAILED(hr)) return hr;
    *printControl = control.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace qp::graphics
