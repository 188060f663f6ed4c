// documentsource.h: what a document hands to the print system to be paginated, drawn
// for the preview and made into the job.
#pragma once

#include "platform/abi/inspectable.h"

#ifdef _WIN32
#include <documenttarget.h>
#else
struct IPrintDocumentPackageTarget;
#endif

// The job page number with which the print system leaves the choice of page to the
// document.
#define JOB_PAGE_APPLICATION_DEFINED ((UINT32)-1)

struct IPrintPreviewPageCollection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Paginate(UINT32 currentJobPage, IInspectable* printTaskOptions) = 0;
  // width and height: the preview size wanted, in DIPs.
  virtual HRESULT STDMETHODCALLTYPE MakePage(UINT32 desiredJobPage, FLOAT width, FLOAT height) = 0;
};
QP_DEFINE_UUID(IPrintPreviewPageCollection, 0x0b31cc62, 0xd7ec, 0x4747, 0x9d, 0x6e, 0xf2, 0x53, 0x7d, 0x87, 0x0f, 0x2b)

struct IPrintDocumentPageSource : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPreviewPageCollection(IPrintDocumentPackageTarget* docPackageTarget,
                                                             IPrintPreviewPageCollection** docPageCollection) = 0;
  virtual HRESULT STDMETHODCALLTYPE MakeDocument(IInspectable* printTaskOptions,
                                                 IPrintDocumentPackageTarget* docPackageTarget) = 0;
};
QP_DEFINE_UUID(IPrintDocumentPageSource, 0xa96bb1db, 0x172e, 0x4667, 0x82, 0xb5, 0xad, 0x97, 0xa2, 0x52, 0x31, 0x8f)
