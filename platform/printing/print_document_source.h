// What a document hands to the print system (IPrintDocumentSource and its COM side
// IPrintDocumentPageSource, IPrintPreviewPageCollection) and what the print system
// hands back to receive pages: the package targets for the preview and the print job.
#pragma once

#include "platform/printing/documenttarget.h"
#include "platform/printing/winrt_types.h"

struct IDXGISurface;

// The job page number with which the print system leaves the choice of page to the
// document.
#define JOB_PAGE_APPLICATION_DEFINED 0xFFFFFFFFu

enum PageCountType : int { FinalPageCount = 0, IntermediatePageCount = 1 };

// The target type that GetPackageTarget gives the preview target for; it is also the
// interface identifier of IPrintPreviewDxgiPackageTarget.
inline constexpr GUID ID_PREVIEWPACKAGETARGET_DXGI{0x51501041, 0x5150, 0x4C01, {0x80, 0x00, 0x51, 0x50, 0x10, 0x41, 0x00, 0x41}};
// The target type of the print job (the document package target itself).
inline constexpr GUID ID_DOCUMENTPACKAGETARGET_QPPDF{0x51501042, 0x5150, 0x4C01, {0x80, 0x00, 0x51, 0x50, 0x10, 0x42, 0x00, 0x42}};

// The Windows Runtime face of a document source; it has no methods of its own.
struct IPrintDocumentSource : IInspectable {
  QP_IID(0x51501043, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x43, 0x00, 0x43)
 protected:
  ~IPrintDocumentSource() = default;
};

struct IPrintPreviewDxgiPackageTarget : IUnknown {
  static constexpr GUID IID_value = ID_PREVIEWPACKAGETARGET_DXGI;
  virtual HRESULT STDMETHODCALLTYPE SetJobPageCount(PageCountType countType, UINT32 count) = 0;
  // The preview copies the surface's pixels before the call returns.
  virtual HRESULT STDMETHODCALLTYPE DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX,
                                             FLOAT dpiY) = 0;
  // The preview paginates again and asks again for the page it shows.
  virtual HRESULT STDMETHODCALLTYPE InvalidatePreview() = 0;

 protected:
  ~IPrintPreviewDxgiPackageTarget() = default;
};

struct IPrintPreviewPageCollection : IUnknown {
  QP_IID(0x51501045, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x45, 0x00, 0x45)
  virtual HRESULT STDMETHODCALLTYPE Paginate(UINT32 currentJobPage, IInspectable* printTaskOptions) = 0;
  // width and height: the preview size wanted, in DIPs.
  virtual HRESULT STDMETHODCALLTYPE MakePage(UINT32 desiredJobPage, FLOAT width, FLOAT height) = 0;

 protected:
  ~IPrintPreviewPageCollection() = default;
};

struct IPrintDocumentPageSource : IUnknown {
  QP_IID(0x51501046, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x46, 0x00, 0x46)
  virtual HRESULT STDMETHODCALLTYPE GetPreviewPageCollection(IPrintDocumentPackageTarget* docPackageTarget,
                                                             IPrintPreviewPageCollection** docPageCollection) = 0;
  virtual HRESULT STDMETHODCALLTYPE MakeDocument(IInspectable* printTaskOptions,
                                                 IPrintDocumentPackageTarget* docPackageTarget) = 0;

 protected:
  ~IPrintDocumentPageSource() = default;
};
