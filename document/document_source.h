// DocumentSource: the print document source that the print dialog pulls the document
// from: the preview page collection, pagination, each preview page and the whole print
// document. It owns what drawing needs: the host's page list, the scaling in force, the
// graphics devices, the print system's preview target and task options, and its share
// of the raster pipe.
//
// One lock serialises all document work (pagination, every preview page, the whole
// print document, scaling changes and the refresh bookkeeping); it may be held while
// the renderer is asked for an image. Every print-system entry point catches
// everything and returns an HRESULT.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/wide_text.h"
#include "base/winrt_names.h"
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

// One page of the host's page list.
struct PageEntry {
  WideString prefix;  // image file prefix; without a raster pipe the image's full path
  float width = 0;    // points
  float height = 0;   // points
};

// What the last preview drawing of a page used; the stale-page refresh compares it
// with the scaling in force.
struct PageRenderRecord {
  bool drawn = false;
  RenderScaling scaling;
  float width = 0;  // the preview size the print system asked for
  float height = 0;
};

class DocumentSource final
    : public qp::RuntimeClass<ABI::Windows::Graphics::Printing::IPrintDocumentSource, IWeakReferenceSource, IMarshal,
                              IAgileObject, IPrintDocumentPageSource, IPrintPreviewPageCollection> {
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

  // IMarshal: forwarded to the free-threaded marshaler.
  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                              DWORD mshlflags, CLSID* pCid) override;
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                              DWORD mshlflags, DWORD* pSize) override;
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* pStm, REFIID riid, void* pv, DWORD destContext,
                                             void* pvDestContext, DWORD mshlflags) override;
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* pStm, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* pStm) override;
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD dwReserved) override;

  // IPrintDocumentPageSource
  HRESULT STDMETHODCALLTYPE GetPreviewPageCollection(IPrintDocumentPackageTarget* docPackageTarget,
                                                     IPrintPreviewPageCollection** docPageCollection) override;
  HRESULT STDMETHODCALLTYPE MakeDocument(IInspectable* printTaskOptions,
                                         IPrintDocumentPackageTarget* docPackageTarget) override;

  // IPrintPreviewPageCollection
  HRESULT STDMETHODCALLTYPE Paginate(UINT32 currentJobPage, IInspectable* printTaskOptions) override;
  HRESULT STDMETHODCALLTYPE MakePage(UINT32 desiredJobPage, FLOAT width, FLOAT height) override;

 private:
  friend struct DocumentSourcePeer;  // tests read and arrange the state through it

  // Guards every field below but refreshRequested.
  CRITICAL_SECTION lock;
  bool closed = false;
  // Set while a preview refresh is asked for; written with the lock held, read and
  // cleared by RefreshPreview, whose first look takes no lock.
  std::atomic<bool> refreshRequested{false};
  // The preview page last asked for by the print system, and its requested size.
  uint32_t currentPage = 0;
  float currentWidth = 0;
  float currentHeight = 0;
  // Set while stale pages are redrawn, so that those redraws keep currentPage.
  bool refreshingStale = false;
  RenderScaling scaling;
  std::vector<PageEntry> pages;
  std::vector<PageRenderRecord> pageRecords;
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
  HRESULT RedrawStalePages(RefreshWork& work);
  // With the lock held: re-reads the dialog's scaling options into scaling.
  void RefreshScalingFromOptions();
  // With the lock held, MakePage's steps: a texture of the surface's size that Direct2D
  // draws into and the preview takes; the page drawn into it, on white.
  qp::ComPtr<IDXGISurface> CreatePreviewTexture(const PreviewSurface& surface);
  void DrawPreviewPage(IDXGISurface* dxgiSurface, FLOAT dpi, UINT32 jobPage,
                       const ABI::Windows::Graphics::Printing::PrintPageDescription& description);
  // With the lock held, inside BeginDraw/EndDraw on d2dContext's target.
  void DrawPageImage(uint32_t pageIndex, const ABI::Windows::Graphics::Printing::PrintPageDescription& description,
                     bool preview);
  // With the lock held: the zero-based page indices to print, ascending, once each.
  std::vector<uint32_t> CollectPrintPages(IInspectable* printTaskOptions);
  void CreateDevices();

  // Aggregated free-threaded marshaler (its non-delegating IUnknown); null when it
  // could not be created.
  qp::ComPtr<IUnknown> marshaler_;
};
