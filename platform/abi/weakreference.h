// weakreference.h: weak references to Windows Runtime objects.
#pragma once

#include "platform/abi/inspectable.h"
#include "platform/com/uuid.h"

struct IWeakReference : IUnknown {
  // Gives a strong reference to the object, or S_OK with *objectReference null once
  // the object is gone.
  virtual HRESULT STDMETHODCALLTYPE Resolve(REFIID riid, IInspectable** objectReference) = 0;
};
QP_DEFINE_UUID(IWeakReference, 0x00000037, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IWeakReferenceSource : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWeakReference(IWeakReference** weakReference) = 0;
};
QP_DEFINE_UUID(IWeakReferenceSource, 0x00000038, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
