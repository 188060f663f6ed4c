// The registry of runtime classes and COM classes that the stand-in's parts fill from
// their static registrars, and the activation entry points that read it.
#include "platform/com/activation.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/com/fault.h"
#include "platform/com/hstring.h"
#include "platform/com/roapi.h"

namespace qp::activation {
namespace {

struct Registry {
  std::mutex lock;
  std::map<std::u16string, FactoryFunction> runtimeClasses;
  std::vector<std::pair<CLSID, CreateFunction>> comClasses;
};

// Built on first use: registrars in other files run during static initialisation.
Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: registrars and late callers outlive exit order
  return *registry;
}

std::u16string ClsidText(const CLSID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1),
                unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return std::u16string(text, text + std::strlen(text));
}

}  // namespace

void RegisterRuntimeClass(const std::u16string& className, FactoryFunction factory) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.runtimeClasses[className] = factory;
}

void RegisterComClass(const CLSID& clsid, CreateFunction create) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  for (auto& entry : r.comClasses) {
    if (entry.first == clsid) {
      entry.second = create;
      return;
    }
  }
  r.comClasses.emplace_back(clsid, create);
}

}  // namespace qp::activation

using namespace qp::activation;

// Apartments are not demanded here: the print system's own threads activate classes
// too, and on Windows they run in apartments the system set up for them.
extern "C" HRESULT WINAPI RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (!activatableClassId) return E_INVALIDARG;
  const WCHAR* name = WindowsGetStringRawBuffer(activatableClassId, nullptr);
  if (HRESULT hr = qp::fault::Check("RoGetActivationFactory", name); FAILED(hr)) return hr;
  FactoryFunction function = nullptr;
  {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.runtimeClasses.find(name);
    if (it != r.runtimeClasses.end()) function = it->second;
  }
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
  CreateFunction create = nullptr;
  {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (auto& entry : r.comClasses)
      if (entry.first == rclsid) create = entry.second;
  }
  if (!create) return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;  // none of the stand-in's classes can be aggregated
  return create(riid, ppv);
}
