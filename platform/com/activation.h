// Stand-in internal: the registry behind RoGetActivationFactory and CoCreateInstance.
// Parts of the stand-in register their runtime classes and COM classes here, from a
// static registrar in their own source file. The product never includes this header.
#pragma once

#include <string>

#include "platform/com/unknown.h"

namespace qp::activation {

// Gives the class's activation factory (or static interface object) for riid.
using FactoryFunction = HRESULT (*)(REFIID riid, void** factory);
// Creates a new instance of a COM class for riid.
using CreateFunction = HRESULT (*)(REFIID riid, void** object);

void RegisterRuntimeClass(const std::u16string& className, FactoryFunction factory);
void RegisterComClass(const CLSID& clsid, CreateFunction create);

struct RuntimeClassRegistrar {
  RuntimeClassRegistrar(const char16_t* className, FactoryFunction factory) {
    RegisterRuntimeClass(className, factory);
  }
};
struct ComClassRegistrar {
  ComClassRegistrar(const CLSID& clsid, CreateFunction create) { RegisterComClass(clsid, create); }
};

}  // namespace qp::activation
