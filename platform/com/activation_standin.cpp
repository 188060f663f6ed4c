// The stand-in's activation entry points, reading the registry of activation.cpp.
// Windows has its own (combase), which finds the print system component through the
// registry instead.
#include "platform/com/activation.h"
#include "platform/com/fault.h"
#include "platform/com/hstring.h"
#include "platform/com/roapi.h"

using namespace qp::activation;

// Apartments are not demanded here: the print system's own threads activate classes
// too, and on Windows they run in apartments the system set up for them.
extern "C" HRESULT WINAPI RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (!activatableClassId) return E_INVALIDARG;
  const WCHAR* name = WindowsGetStringRawBuffer(activatableClassId, nullptr);
  if (HRESULT hr = qp::fault::Check("RoGetActivationFactory", name); FAILED(hr)) return hr;
  FactoryFunction function = FindRuntimeClass(name);
  if (!function) return REGDB_E_CLASSNOTREG;
  return function(iid, factory);
}

extern "C" HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                                           LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::u16string id = ClsidText(rclsid);
  if (HRESULT hr = qp::fault::Check("CoCreateInstance", id.c_str()); FAILED(hr)) return hr;
  if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;  // only in-process classes exist here
  CreateFunction create = FindComClass(rclsid);
  if (!create) return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;  // none of the stand-in's classes can be aggregated
  return create(riid, ppv);
}
