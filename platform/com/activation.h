// Stand-in internal: the registry behind RoGetActivationFactory and CoCreateInstance.
// Parts of the stand-in register their runtime classes and COM classes here, from a
// static registrar in their own source file. The product never includes this header.
#pragma once

#include <string>

#include "platform/com/runtime_class.h"

#ifdef _WIN32
#include <activation.h>
#endif

namespace qp::activation {

// Gives the class's activation factory (or static interface object) for riid.
using FactoryFunction = HRESULT (*)(REFIID riid, void** factory);
// Creates a new instance of a COM class for riid.
using CreateFunction = HRESULT (*)(REFIID riid, void** object);

void RegisterRuntimeClass(const std::u16string& className, FactoryFunction factory);
void RegisterComClass(const CLSID& clsid, CreateFunction create);
// The registered function, null when there is none.
FactoryFunction FindRuntimeClass(const std::u16string& className);
CreateFunction FindComClass(const CLSID& clsid);
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, as fault arguments name a CLSID.
std::u16string ClsidText(const CLSID& id);

// The object a factory function hands out: the class's statics or factory interfaces.
// On Windows it also answers IActivationFactory, the interface combase asks a
// component's DllGetActivationFactory for; none of these classes makes instances
// without arguments.
#ifdef _WIN32
template <class... Interfaces>
class FactoryObject : public RuntimeClass<Interfaces..., IActivationFactory> {
 public:
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
    if (instance) *instance = nullptr;
    return E_NOTIMPL;
  }
};
#else
template <class... Interfaces>
using FactoryObject = RuntimeClass<Interfaces...>;
#endif

struct RuntimeClassRegistrar {
  RuntimeClassRegistrar(const WCHAR* className, FactoryFunction factory) {
    RegisterRuntimeClass(reinterpret_cast<const char16_t*>(className), factory);
  }
};
struct ComClassRegistrar {
  ComClassRegistrar(const CLSID& clsid, CreateFunction create) { RegisterComClass(clsid, create); }
};

}  // namespace qp::activation
