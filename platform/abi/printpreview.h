// printpreview.h: the preview's package target, to which a document draws its pages.
#pragma once

#include "platform/abi/inspectable.h"

struct IDXGISurface;

typedef enum _PageCountType { FinalPageCount = 0, IntermediatePageCount = 1 } PageCountType;

struct IPrintPreviewDxgiPackageTarget : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetJobPageCount(PageCountType countType, UINT32 count) = 0;
  // The preview copies the surface's pixels before the call returns.
  virtual HRESULT STDMETHODCALLTYPE DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) = 0;
  // The preview paginates again and asks again for the page it shows.
  virtual HRESULT STDMETHODCALLTYPE InvalidatePreview() = 0;
};
QP_DEFINE_UUID(IPrintPreviewDxgiPackageTarget, 0x1a6dd0ad, 0x1e2a, 0x4e99, 0xa5, 0xba, 0x91, 0xf1, 0x78, 0x18, 0x29,
               0x0e)

// The target type that GetPackageTarget gives the preview target for.
inline constexpr GUID ID_PREVIEWPACKAGETARGET_DXGI{
    0x1a6dd0ad, 0x1e2a, 0x4e99, {0xa5, 0xba, 0x91, 0xf1, 0x78, 0x18, 0x29, 0x0e}};
