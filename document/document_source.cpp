#include "document/document_source.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "base/failure.h"
#include "base/section_lock.h"
#include "base/state.h"
#include "base/trace_log.h"
#include "document/page_layout.h"
#include "document/raster_pipe.h"
#include "options/option_values.h"
#include "platform/com/roapi.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/wincodec.h"
#include "settings/parse_percent.h"
#include "settings/scaling_settings.h"

using ABI::Windows::Foundation::Collections::IVector;
using ABI::Windows::Graphics::Printing::IPrintDocumentSource;
using ABI::Windows::Graphics::Printing::IPrintPageRange;
using ABI::Windows::Graphics::Printing::IPrintTaskOptions2;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreProperties;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails;
using ABI::Windows::Graphics::Printing::PrintOrientation;
using ABI::Windows::Graphics::Printing::PrintOrientation_Default;
using ABI::Windows::Graphics::Printing::PrintOrientation_Landscape;
using ABI::Windows::Graphics::Printing::PrintOrientation_Portrait;
using ABI::Windows::Graphics::Printing::PrintPageDescription;
using ABI::Windows::Graphics::Printing::PrintPageRange;

using qp::ComPtr;

namespace {

constexpr char16_t kRuntimeClassName[] = u"quorbelPDF.PrintDocumentSource";
constexpr UINT kPreviewDpi = 120;
constexpr UINT kPrintDpi = 300;

// Page sizes in points that the layout can work with: positive and far enough inside
// the range of a float that converting to DIPs, scaling by up to 1000 % and dividing
// the printable area by them all stay finite. A plain "greater than 0" would let
// infinities and values beyond a float's range through, and the layout would then
// produce infinite or NaN rectangles.
constexpr double kMinPagePoints = 0x1p-60;
constexpr double kMaxPagePoints = 0x1p60;

bool UsablePageSize(double points) { return points >= kMinPagePoints && points <= kMaxPagePoints; }

// Holds the context's target for one drawing: on every way out the drawing is ended
// and the target taken away again, so that no bitmap or command list stays bound to
// the shared context.
class TargetDrawing {
 public:
  TargetDrawing(ID2D1DeviceContext* context, ID2D1Image* target) : context_(context) { context_->SetTarget(target); }
  ~TargetDrawing() {
    if (drawing_) context_->EndDraw(nullptr, nullptr);
    if (bound_) context_->SetTarget(nullptr);
  }
  TargetDrawing(const TargetDrawing&) = delete;
  TargetDrawing& operator=(const TargetDrawing&) = delete;

  void Begin() {
    context_->BeginDraw();
    drawing_ = true;
  }
  // EndDraw's result; the target is released either way.
  HRESULT End() {
    drawing_ = false;
    HRESULT hr = context_->EndDraw(nullptr, nullptr);
    bound_ = false;
    context_->SetTarget(nullptr);
    return hr;
  }

 private:
  ID2D1DeviceContext* context_;
  bool drawing_ = false;
  bool bound_ = true;
};

// "page-rendered" with the page and the mode in one field and the percentage in the other.
void TracePageRendered(UINT32 jobPage, const RenderScaling& drawnWith) {
  char16_t modeText[32];
  char16_t percentText[32];
  swprintf_s(AsWcstr(modeText), 32, AsWcstr(u"page=%u,mode=%d"), jobPage, drawnWith.mode);
  swprintf_s(AsWcstr(percentText), 32, AsWcstr(u"%.2f"), drawnWith.percent);
  TraceEvent(u"page-rendered", modeText, percentText, S_OK);
}

}  // namespace

// Free-threaded (FtmBase): the print system calls us directly on its own threads.
DocumentSource::DocumentSource() { InitializeCriticalSection(&lock); }

DocumentSource::~DocumentSource() { DeleteCriticalSection(&lock); }

// ---- host-side operations ----

HRESULT DocumentSource::Initialize(const char16_t* const* pagePrefixes, const double* pageWidths,
                                   const double* pageHeights, uint32_t pageCount, bool fitByDefault,
                                   std::shared_ptr<State> sessionState) {
  try {
    SectionLock guard(lock);
    const ScalingSettings saved = LoadScalingSettings(fitByDefault);
    // A saved mode other than "fit" and "custom" starts at actual size; the border
    // comes from the dialog's option at drawing time.
    RenderScaling start;
    start.mode = Actual;
    ScaleModeFromText(saved.mode, start.mode);
    ParsePercent(saved.percent, start.percent);
    scaling = start;

    state = std::move(sessionState);

    if (!pagePrefixes || !pageWidths || !pageHeights || pageCount == 0) return E_INVALIDARG;
    std::vector<PageEntry> list;
    list.reserve(pageCount);
    for (uint32_t i = 0; i < pageCount; ++i) {
      if (!pagePrefixes[i] || !UsablePageSize(pageWidths[i]) || !UsablePageSize(pageHeights[i])) return E_INVALIDARG;
      list.push_back(PageEntry{pagePrefixes[i], static_cast<float>(pageWidths[i]), static_cast<float>(pageHeights[i])});
    }
    preview = PreviewPages(std::move(list));

    CreateDevices();
    return S_OK;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    if (state) state->RecordFailure(hr);
    return hr;
  }
}

void DocumentSource::CreateDevices() {
  ComPtr<ID3D11Device> device;
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                 0, D3D11_SDK_VERSION, &device, nullptr, nullptr);
  if (FAILED(hr)) {
    // No usable hardware: the software rasteriser draws the same pixels.
    hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                           D3D11_SDK_VERSION, &device, nullptr, nullptr);
  }
  ThrowIfFailed(hr);
  ComPtr<IDXGIDevice> dxgiDevice;
  ThrowIfFailed(device.As(&dxgiDevice));
  ComPtr<ID2D1Factory1> factory;
  ThrowIfFailed(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr, &factory));
  d3dDevice = device;
  ThrowIfFailed(factory->CreateDevice(dxgiDevice.Get(), &d2dDevice));
  ThrowIfFailed(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &d2dContext));
  ThrowIfFailed(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                 __uuidof(IWICImagingFactory), &wicFactory));
}

void DocumentSource::SetRasterPipe(std::shared_ptr<RasterPipe> pipe) { rasterPipe = std::move(pipe); }

void DocumentSource::StoreTaskOptions(IPrintTaskOptionsCore* options) {
  SectionLock guard(lock);
  // Once closed the source lets go of the print system's objects for good.
  if (closed) return;
  taskOptions = options;
}

HRESULT DocumentSource::SetOptionDetails(IPrintTaskOptionDetails* details) {
  SectionLock guard(lock);
  if (!closed) optionDetails = details;
  return S_OK;
}

HRESULT DocumentSource::SetScaling(const RenderScaling& newScaling) {
  try {
    {
      SectionLock guard(lock);
      if (closed) return E_ABORT;
      if (static_cast<uint32_t>(newScaling.mode) > 2 || !(newScaling.percent >= 1.0 && newScaling.percent <= 1000.0))
        return E_INVALIDARG;
      bool changed = newScaling != scaling;
      scaling = newScaling;
      // An invalid custom percentage leaves the preview as it is until a valid one
      // arrives.
      if (changed && newScaling.percentValid && previewTarget) refreshRequested.store(true);
    }
    char16_t percentText[32];
    swprintf_s(AsWcstr(percentText), 32, AsWcstr(u"%.2f"), newScaling.percent);
    TraceEvent(u"set-scaling-queued", ScaleModeText(newScaling.mode), percentText, S_OK);
    return S_OK;
  } catch (...) {
    return HResultFromCaught();
  }
}

HRESULT DocumentSource::ApplyAutoOrientation() {
  SectionLock guard(lock);
  if (closed) return E_ABORT;
  if (!taskOptions) return S_OK;

  PrintPageDescription paper = GetPageDescription(1);
  double shortSide = std::fmin(paper.PageSize.Width, paper.PageSize.Height);
  double longSide = std::fmax(paper.PageSize.Width, paper.PageSize.Height);
  // The paper area the pages would cover when fitted, on portrait and on landscape
  // paper; the units of the page sizes cancel out.
  double portrait = 0;
  double landscape = 0;
  for (const PageEntry& page : preview.Pages()) {
    double width = page.width;
    double height = page.height;
    double portraitFit = std::fmin(shortSide / width, longSide / height);
    portrait += width * height * portraitFit * portraitFit;
    double landscapeFit = std::fmin(longSide / width, shortSide / height);
    landscape += width * height * landscapeFit * landscapeFit;
  }
  PrintOrientation wanted = landscape >= portrait ? PrintOrientation_Landscape : PrintOrientation_Portrait;

  ComPtr<IPrintTaskOptionsCoreProperties> properties;
  ThrowIfFailed(taskOptions.As(&properties));
  PrintOrientation current = PrintOrientation_Default;
  ThrowIfFailed(properties->get_Orientation(&current));
  if (current != wanted) {
    ThrowIfFailed(properties->put_Orientation(wanted));
    if (previewTarget) refreshRequested.store(true);
  }
  return S_OK;
}

PrintPageDescription DocumentSource::GetPageDescription(UINT32 jobPageNumber) {
  if (closed || !taskOptions) throw Failure{E_ABORT};
  PrintPageDescription description{};
  ThrowIfFailed(taskOptions->GetPageDescription(jobPageNumber, &description));
  if (!(description.PageSize.Width > 0) || !(description.PageSize.Height > 0) ||
      !(description.ImageableRect.Width > 0) || !(description.ImageableRect.Height > 0))
    throw Failure{E_INVALIDARG};
  return description;
}

void DocumentSource::Close() {
  // Without the lock: a page image request may be waiting for the renderer while it
  // holds the lock, and gives up once the pipe is cancelled.
  if (rasterPipe) rasterPipe->Cancel();
  SectionLock guard(lock);
  closed = true;
  previewTarget.Reset();
  taskOptions.Reset();
  optionDetails.Reset();
}

// ---- identity ----

HRESULT DocumentSource::GetIids(ULONG* iidCount, IID** iids) {
  if (!iidCount || !iids) return E_POINTER;
  *iidCount = 0;
  *iids = nullptr;
  static constexpr IID kIids[] = {__uuidof(IPrintDocumentSource), __uuidof(IWeakReferenceSource),
                                  __uuidof(IPrintDocumentPageSource), __uuidof(IPrintPreviewPageCollection)};
  constexpr ULONG count = sizeof(kIids) / sizeof(kIids[0]);
  IID* out = static_cast<IID*>(CoTaskMemAlloc(sizeof(kIids)));
  if (!out) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < count; ++i) out[i] = kIids[i];
  *iidCount = count;
  *iids = out;
  return S_OK;
}

HRESULT DocumentSource::GetRuntimeClassName(HSTRING* className) {
  if (!className) return E_POINTER;
  *className = nullptr;
  return WindowsCreateString(AsWcstr(kRuntimeClassName),
                             static_cast<UINT32>(std::char_traits<char16_t>::length(kRuntimeClassName)), className);
}

HRESULT DocumentSource::GetTrustLevel(TrustLevel* trustLevel) {
  if (!trustLevel) return E_POINTER;
  *trustLevel = BaseTrust;
  return S_OK;
}

// ---- preview collection and pagination ----

HRESULT DocumentSource::GetPreviewPageCollection(IPrintDocumentPackageTarget* docPackageTarget,
                                                 IPrintPreviewPageCollection** docPageCollection) {
  if (!docPackageTarget || !docPageCollection) return E_POINTER;
  *docPageCollection = nullptr;
  SectionLock guard(lock);
  try {
    if (closed) return E_ABORT;
    state->SetPhase(Phase::PreviewCollection);
    previewTarget.Reset();
    HRESULT hr = docPackageTarget->GetPackageTarget(ID_PREVIEWPACKAGETARGET_DXGI,
                                                    __uuidof(IPrintPreviewDxgiPackageTarget), &previewTarget);
    if (FAILED(hr)) {
      state->RecordFailure(hr);
      return hr;
    }
    return QueryInterface(__uuidof(IPrintPreviewPageCollection), reinterpret_cast<void**>(docPageCollection));
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    state->RecordFailure(hr);
    return hr;
  }
}

HRESULT DocumentSource::Paginate(UINT32 currentJobPage, IInspectable* printTaskOptions) {
  SectionLock guard(lock);
  try {
    if (closed) return E_ABORT;
    if (!printTaskOptions) return E_POINTER;
    state->SetPhase(Phase::Paginating);
    taskOptions.Reset();
    ThrowIfFailed(printTaskOptions->QueryInterface(__uuidof(IPrintTaskOptionsCore), &taskOptions));
    // The preview always shows the whole document; page ranges matter only for printing.
    if (previewTarget) ThrowIfFailed(previewTarget->SetJobPageCount(FinalPageCount, preview.Count()));
    return S_OK;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    state->RecordFailure(hr);
    return hr;
  }
}

// ---- drawing ----

void DocumentSource::RefreshScalingFromOptions() {
  if (!optionDetails) return;
  try {
    ScalingOptionValues values;
    if (!ReadScalingOptions(optionDetails.Get(), values)) {
      TraceEvent(u"makepage-invalid-mode", values.modeText.c_str(), values.percentText.c_str(), E_INVALIDARG);
      return;
    }
    values.scaling.pageBorder = ReadPageBorder(optionDetails.Get());
    scaling = values.scaling;
    TraceEvent(u"makepage", values.modeText.c_str(), values.percentText.c_str(),
               values.scaling.percentValid ? S_OK : E_INVALIDARG);
  } catch (const Failure& failure) {
    TraceEvent(u"makepage-value-not-ready", u"", u"", failure.hr);
  } catch (...) {
    TraceEvent(u"makepage-value-error", u"", u"", E_FAIL);
  }
}

void DocumentSource::DrawPageImage(uint32_t pageIndex, const PrintPageDescription& description, bool forPreview) {
  if (pageIndex >= preview.Count()) throw std::out_of_range("page index");
  const PageEntry& page = preview.Page(pageIndex + 1);

  state->SetPhase(Phase::ImageRequested);
  WideString path = rasterPipe ? rasterPipe->RequestImage(pageIndex, forPreview ? kPreviewDpi : kPrintDpi, page.prefix)
                               : page.prefix;

  state->SetPhase(Phase::ImagePathKnown);
  ComPtr<IWICBitmapDecoder> decoder;
  ThrowIfFailed(wicFactory->CreateDecoderFromFilename(AsWcstr(path), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnLoad, &decoder));
  state->SetPhase(Phase::ImageDecoderCreated);
  ComPtr<IWICBitmapFrameDecode> frame;
  ThrowIfFailed(decoder->GetFrame(0, &frame));
  state->SetPhase(Phase::ImageFrameRead);
  ComPtr<IWICFormatConverter> converter;
  ThrowIfFailed(wicFactory->CreateFormatConverter(&converter));
  ThrowIfFailed(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom));
  state->SetPhase(Phase::ImageConverted);
  // Decoded in full now, so that drawing never goes back to the file.
  ComPtr<IWICBitmap> decoded;
  ThrowIfFailed(wicFactory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &decoded));
  converter.Reset();
  frame.Reset();
  decoder.Reset();

  ComPtr<ID2D1Bitmap1> bitmap;
  ThrowIfFailed(d2dContext->CreateBitmapFromWicBitmap(decoded.Get(), &bitmap));

  state->SetPhase(Phase::ImageDrawing);
  D2D1_RECT_F clip = PrintableClipRect(description);
  d2dContext->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
  D2D1_RECT_F destination = ComputeImageRect(page.width, page.height, description, scaling);
  d2dContext->DrawBitmap(bitmap.Get(), destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
  if (scaling.pageBorder) {
    try {
      ComPtr<ID2D1SolidColorBrush> black;
      ThrowIfFailed(d2dContext->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::Black), &black));
      d2dContext->DrawRectangle(PageBorderRect(destination), black.Get(), kPageBorderWidth);
    } catch (...) {
      d2dContext->PopAxisAlignedClip();
      throw;
    }
  }
  d2dContext->PopAxisAlignedClip();
}

ComPtr<IDXGISurface> DocumentSource::CreatePreviewTexture(const PreviewSurface& surface) {
  const CD3D11_TEXTURE2D_DESC textureDesc(DXGI_FORMAT_B8G8R8A8_UNORM, surface.pixelWidth, surface.pixelHeight, 1, 1,
                                           D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
  ComPtr<ID3D11Texture2D> texture;
  ThrowIfFailed(d3dDevice->CreateTexture2D(&textureDesc, nullptr, &texture));
  ComPtr<IDXGISurface> dxgiSurface;
  ThrowIfFailed(texture.As(&dxgiSurface));
  return dxgiSurface;
}

void DocumentSource::DrawPreviewPage(IDXGISurface* dxgiSurface, FLOAT dpi, UINT32 jobPage,
                                     const PrintPageDescription& description) {
  const D2D1_BITMAP_PROPERTIES1 bitmapProperties =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpi, dpi);
  ComPtr<ID2D1Bitmap1> target;
  ThrowIfFailed(d2dContext->CreateBitmapFromDxgiSurface(dxgiSurface, bitmapProperties, &target));

  TargetDrawing drawing(d2dContext.Get(), target.Get());
  d2dContext->SetDpi(dpi, dpi);
  d2dContext->SetTransform(D2D1::Matrix3x2F::Identity());
  drawing.Begin();
  d2dContext->Clear(D2D1::ColorF(D2D1::ColorF::White));
  DrawPageImage(jobPage - 1, description, true);
  ThrowIfFailed(drawing.End());
}

void DocumentSource::RenderPreviewPage(UINT32 jobPage, PreviewSize size, const PrintPageDescription& description) {
  RenderScaling drawnWith = scaling;
  PreviewSurface surface = ComputePreviewSurface(size, description);
  FLOAT dpi = surface.Dpi();

  ComPtr<IDXGISurface> dxgiSurface = CreatePreviewTexture(surface);
  DrawPreviewPage(dxgiSurface.Get(), dpi, jobPage, description);

  ThrowIfFailed(previewTarget->DrawPage(jobPage, dxgiSurface.Get(), dpi, dpi));
  preview.RecordDrawing(jobPage, drawnWith, size);

  TracePageRendered(jobPage, drawnWith);
  state->CountPreviewPage();
}

template <class BeforeDrawing>
HRESULT DocumentSource::DrawPreview(UINT32 jobPage, PreviewSize size, BeforeDrawing beforeDrawing) {
  SectionLock guard(lock);
  if (closed || !previewTarget) return E_ABORT;
  try {
    state->SetPhase(Phase::PreviewPage);
    if (!preview.Has(jobPage)) return E_INVALIDARG;

    PrintPageDescription description = GetPageDescription(jobPage);
    RefreshScalingFromOptions();
    beforeDrawing();
    RenderPreviewPage(jobPage, size, description);
    return S_OK;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    state->RecordFailure(hr);
    return hr;
  }
}

HRESULT DocumentSource::MakePage(UINT32 desiredJobPage, FLOAT width, FLOAT height) {
  const UINT32 jobPage = desiredJobPage == JOB_PAGE_APPLICATION_DEFINED ? 1u : desiredJobPage;
  const PreviewSize size = EffectivePreviewSize(width, height);
  // Asked for by the print system: the page on display, even if drawing it fails.
  return DrawPreview(jobPage, size, [&] { preview.Show(jobPage, size); });
}

HRESULT DocumentSource::RedrawPreviewPage(const PreviewPage& page) {
  // A refresh's redraw: the page on display stays as it is.
  return DrawPreview(page.page, EffectivePreviewSize(page.width, page.height), [] {});
}

// ---- print output ----

std::vector<uint32_t> DocumentSource::CollectPrintPages(IInspectable* printTaskOptions) {
  std::vector<bool> chosen(preview.Count(), false);
  bool selection = false;
  ComPtr<IPrintTaskOptions2> options2;
  if (SUCCEEDED(printTaskOptions->QueryInterface(__uuidof(IPrintTaskOptions2), &options2))) {
    ComPtr<IVector<PrintPageRange*>> ranges;
    ThrowIfFailed(options2->get_CustomPageRanges(&ranges));
    UINT32 count = 0;
    ThrowIfFailed(ranges->get_Size(&count));
    selection = count > 0;
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<IPrintPageRange> item;
      ThrowIfFailed(ranges->GetAt(i, &item));
      ComPtr<IPrintPageRange> range;
      ThrowIfFailed(item.As(&range));
      INT32 first = 0;
      INT32 last = 0;
      ThrowIfFailed(range->get_FirstPageNumber(&first));
      ThrowIfFailed(range->get_LastPageNumber(&last));
      if (first < 1 || last < first || static_cast<int64_t>(last) > static_cast<int64_t>(preview.Count()))
        throw Failure{E_INVALIDARG};
      for (INT32 p = first; p <= last; ++p) chosen[p - 1] = true;
    }
  }
  // Overlapping or unordered ranges print each page once, in document order.
  std::vector<uint32_t> indices;
  for (uint32_t i = 0; i < preview.Count(); ++i)
    if (!selection || chosen[i]) indices.push_back(i);
  return indices;
}

HRESULT DocumentSource::MakeDocument(IInspectable* printTaskOptions, IPrintDocumentPackageTarget* docPackageTarget) {
  SectionLock guard(lock);
  if (closed || !printTaskOptions || !docPackageTarget) return E_ABORT;
  RefreshScalingFromOptions();
  // A custom percentage that does not parse stops printing (the preview shows 100 %).
  if (!scaling.percentValid) return E_INVALIDARG;
  try {
    state->SetPhase(Phase::PrintDocument);
    taskOptions.Reset();
    ThrowIfFailed(printTaskOptions->QueryInterface(__uuidof(IPrintTaskOptionsCore), &taskOptions));

    D2D1_PRINT_CONTROL_PROPERTIES controlProperties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, static_cast<FLOAT>(kPrintDpi),
                                                    D2D1_COLOR_SPACE_SRGB};
    ComPtr<ID2D1PrintControl> printControl;
    ThrowIfFailed(d2dDevice->CreatePrintControl(wicFactory.Get(), docPackageTarget, controlProperties, &printControl));
    // One device unit per DIP; the print control rasterises at its own resolution.
    d2dContext->SetDpi(kDipsPerInch, kDipsPerInch);
    d2dContext->SetTransform(D2D1::Matrix3x2F::Identity());

    for (uint32_t index : CollectPrintPages(printTaskOptions)) {
      PrintPageDescription description = GetPageDescription(index + 1);
      // One command list per page, released once the print control has it.
      ComPtr<ID2D1CommandList> commands;
      ThrowIfFailed(d2dContext->CreateCommandList(&commands));
      {
        TargetDrawing drawing(d2dContext.Get(), commands.Get());
        drawing.Begin();
        DrawPageImage(index, description, false);
        ThrowIfFailed(drawing.End());
      }
      ThrowIfFailed(commands->Close());
      const D2D1_SIZE_F pageSize = D2D1::SizeF(description.PageSize.Width, description.PageSize.Height);
      ThrowIfFailed(printControl->AddPage(commands.Get(), pageSize, nullptr));
      state->CountDocumentPage();
    }
    ThrowIfFailed(printControl->Close());
    return S_OK;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    docPackageTarget->Cancel();
    state->RecordFailure(hr);
    return hr;
  }
}

// ---- test hooks ----

PreviewPages DocumentSource::PreviewForTesting() {
  SectionLock guard(lock);
  return preview;
}

void DocumentSource::SetPagesForTesting(std::vector<PageEntry> pageList) {
  SectionLock guard(lock);
  preview = PreviewPages(std::move(pageList));
}

RenderScaling DocumentSource::ScalingForTesting() {
  SectionLock guard(lock);
  return scaling;
}

void DocumentSource::SetScalingForTesting(const RenderScaling& newScaling) {
  SectionLock guard(lock);
  scaling = newScaling;
}

IPrintPreviewDxgiPackageTarget* DocumentSource::PreviewTargetForTesting() {
  SectionLock guard(lock);
  return previewTarget.Get();
}

void DocumentSource::SetPreviewTargetForTesting(IPrintPreviewDxgiPackageTarget* target) {
  SectionLock guard(lock);
  previewTarget = target;
}

IPrintTaskOptionsCore* DocumentSource::TaskOptionsForTesting() {
  SectionLock guard(lock);
  return taskOptions.Get();
}

IPrintTaskOptionDetails* DocumentSource::OptionDetailsForTesting() {
  SectionLock guard(lock);
  return optionDetails.Get();
}

void DocumentSource::SetStateForTesting(std::shared_ptr<State> sessionState) {
  SectionLock guard(lock);
  state = std::move(sessionState);
}

DocumentSource::Devices DocumentSource::DevicesForTesting() {
  SectionLock guard(lock);
  return Devices{d3dDevice.Get(), d2dContext.Get(), wicFactory.Get()};
}
