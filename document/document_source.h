// DocumentSource: the print document source that the print dialog pulls the document
// from: the preview page collection, pagination, each preview page and the whole print
// document. It owns what drawing needs: the scaling in force, the graphics devices, the
// print system's preview target and task options, and its share of the raster pipe.
// The host's page list and the preview's bookkeeping (what each page was drawn with,
// the page on display, which pages a refresh redraws) are a PreviewPages value it
// keeps. It is free-threaded: its IMarshal is the free-threaded marshaler's (FtmBase).
//
// One lock serialises all document work (pagination, every preview page, the whole
// print document, scaling changes and the preview's bookkeeping); it may be held while
// the renderer is asked for an image. Every print-system entry point catches
// everything and returns an HRESULT.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "document/preview_pages.h"
#include "platform/com/ftm_base.h"
#include "platform/com/runtime_class.h"
#include "platform/win32/win32.h"
#include "settings/render_scaling.h"

class State;
class RasterPipe;
struct ID3D11Device;
struct ID2D1Device;
struct ID2D1DeviceContext;
struct IWICImagingFactory;
struct IDXGISurface;
struct PreviewSurface;

class DocumentSource final
    : public qp::RuntimeClass<ABI::Windows::Graphics::Printing::IPrintDocumentSource, IWeakReferenceSource,
                              qp::FtmBase, IAgileObject, IPrintDocumentPageSource, IPrintPreviewPageCollection> {
 public:
  DocumentSource();
  ~DocumentSource() override;

  // Host-side operations.

  // Takes the host's page list and the saved scaling, and creates the devices.
  // E_INVALIDARG for an empty or invalid page list; device failures are recorded.
  HRESULT Initialize(const char16_t* const* pagePrefixes, const double* pageWidths, const double* pageHeights,
                     uint32_t pageCount, bool fitByDefault, std::shared_ptr<State> sessionState);
  // Before the dialog is shown; takes no lock.
  void SetRasterPipe(std::shared_ptr<RasterPipe> pipe);
  // The print task's options, stored by the source-requested handler before it hands
  // the source over.
  void StoreTaskOptions(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore* options);
  // The custom options, so that drawing can read their current values.
  HRESULT SetOptionDetails(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* details);
  // S_OK, E_ABORT once closed, E_INVALIDARG for a mode or percentage out of range.
  // Asks for a preview refresh when valid values changed while a preview exists.
  HRESULT SetScaling(const RenderScaling& newScaling);
  // Sets the print task's orientation to the one whose paper the pages cover most.
  // S_OK or E_ABORT; raises Failure when a platform call fails.
  HRESULT ApplyAutoOrientation();
  // The description of a one-based job page, with the lock held. Raises Failure:
  // E_ABORT without task options or once closed, E_INVALIDARG for non-positive sizes.
  ABI::Windows::Graphics::Printing::PrintPageDescription GetPageDescription(UINT32 jobPageNumber);
  // Stops a waiting image request, then refuses every later print-system call.
  void Close();
  // The deferred preview refresh, run by every poll on the session's owner thread
  // (RPC_E_WRONG_THREAD elsewhere) after the scaling or the orientation changed: redraws
  // the pages drawn with other scaling values, the page on display last; with none,
  // redraws the page on display or invalidates the preview. Never raises.
  HRESULT RefreshPreview();

  // IInspectable
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override;
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) override;

  // IPrintDocumentPageSource
  HRESULT STDMETHODCALLTYPE GetPreviewPageCollection(IPrintDocumentPackageTarget* docPackageTarget,
                                                     IPrintPreviewPageCollection** docPageCollection) override;
  HRESULT STDMETHODCALLTYPE MakeDocument(IInspectable* printTaskOptions,
                                         IPrintDocumentPackageTarget* docPackageTarget) override;

  // IPrintPreviewPageCollection
  HRESULT STDMETHODCALLTYPE Paginate(UINT32 currentJobPage, IInspectable* printTaskOptions) override;
  HRESULT STDMETHODCALLTYPE MakePage(UINT32 desiredJobPage, FLOAT width, FLOAT height) override;

  // For tests, which arrange and read what only the source holds; each takes the lock
  // but the two of the refresh request, which is atomic.
  PreviewPages PreviewForTesting();
  // A new page list, nothing drawn and no page on display.
  void SetPagesForTesting(std::vector<PageEntry> pageList);
  RenderScaling ScalingForTesting();
  // The scaling in force, set as it is without the checks and the refresh of SetScaling.
  void SetScalingForTesting(const RenderScaling& newScaling);
  bool RefreshRequestedForTesting() const { return refreshRequested.load(); }
  void SetRefreshRequestedForTesting(bool requested) { refreshRequested.store(requested); }
  IPrintPreviewDxgiPackageTarget* PreviewTargetForTesting();
  void SetPreviewTargetForTesting(IPrintPreviewDxgiPackageTarget* target);
  ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore* TaskOptionsForTesting();
  ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* OptionDetailsForTesting();
  void SetStateForTesting(std::shared_ptr<State> sessionState);
  struct Devices {
    ID3D11Device* d3dDevice;
    ID2D1DeviceContext* d2dContext;
    IWICImagingFactory* wicFactory;
  };
  Devices DevicesForTesting();

 private:
  // Guards every field below but refreshRequested.
  CRITICAL_SECTION lock;
  bool closed = false;
  // Set while a preview refresh is asked for; written with the lock held, read and
  // cleared by RefreshPreview, whose first look takes no lock.
  std::atomic<bool> refreshRequested{false};
  RenderScaling scaling;
  // The host's pages, what each was last drawn with and the page on display.
  PreviewPages preview;
  std::shared_ptr<State> state;
  std::shared_ptr<RasterPipe> rasterPipe;
  qp::ComPtr<ID3D11Device> d3dDevice;
  qp::ComPtr<ID2D1Device> d2dDevice;
  qp::ComPtr<ID2D1DeviceContext> d2dContext;
  qp::ComPtr<IWICImagingFactory> wicFactory;
  qp::ComPtr<IPrintPreviewDxgiPackageTarget> previewTarget;
  qp::ComPtr<ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore> taskOptions;
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails> optionDetails;

  // The steps of RefreshPreview: taking the request and what it finds under the lock
  // (false when another poll took it first), then redrawing.
  struct RefreshWork;
  bool TakeRefreshRequest(RefreshWork& work);
  HRESULT RedrawShownPage(const RefreshWork& work);
  HRESULT RedrawStalePages(const RefreshWork& work);
  // The refresh's drawing of a preview page at a remembered size: MakePage's steps, but
  // the page on display stays as it is.
  HRESULT RedrawPreviewPage(const PreviewPage& page);
  // The steps both preview drawings share, under the lock: the phase, the page's
  // description and the dialog's values, then beforeDrawing (where MakePage puts the
  // page on display), then the drawing. Failures are recorded and returned.
  template <class BeforeDrawing>
  HRESULT DrawPreview(UINT32 jobPage, PreviewSize size, BeforeDrawing beforeDrawing);
  // With the lock held: re-reads the dialog's scaling options into scaling.
  void RefreshScalingFromOptions();
  // With the lock held, the drawing steps of MakePage and RedrawPreviewPage: the page
  // drawn at size with the scaling in force and handed to the preview, then recorded.
  void RenderPreviewPage(UINT32 jobPage, PreviewSize size,
                         const ABI::Windows::Graphics::Printing::PrintPageDescription& description);
  // A texture of the surface's size that Direct2D draws into and the preview takes; the
  // page drawn into it, on white.
  qp::ComPtr<IDXGISurface> CreatePreviewTexture(const PreviewSurface& surface);
  void DrawPreviewPage(IDXGISurface* dxgiSurface, FLOAT dpi, UINT32 jobPage,
                       const ABI::Windows::Graphics::Printing::PrintPageDescription& description);
  // With the lock held, inside BeginDraw/EndDraw on d2dContext's target.
  void DrawPageImage(uint32_t pageIndex, const ABI::Windows::Graphics::Printing::PrintPageDescription& description,
                     bool forPreview);
  // With the lock held: the zero-based page indices to print, ascending, once each.
  std::vector<uint32_t> CollectPrintPages(IInspectable* printTaskOptions);
  void CreateDevices();
};
