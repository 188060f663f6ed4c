// The document package target: what the print system hands a document to receive a
// job's pages, asked by target type for the interface that takes them.
#pragma once

#ifdef _WIN32
#include <documenttarget.h>
#else

#include "platform/com/unknown.h"

struct IPrintDocumentPackageTarget : IUnknown {
  QP_IID(0x1B8EFEC4, 0x3019, 0x4C27, 0x96, 0x4E, 0x36, 0x72, 0x02, 0x15, 0x69, 0x06)
  // The array is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* targetCount, GUID** targetTypes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID guidTargetType, REFIID riid, void** ppvTarget) = 0;
  // Abandons the job: nothing of it is published.
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;

 protected:
  ~IPrintDocumentPackageTarget() = default;
};

#endif  // _WIN32
