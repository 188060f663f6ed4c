// The registry of runtime classes and COM classes that the stand-in's parts fill from
// their static registrars. Both builds: on Linux activation_standin.cpp's entry points
// read it, on Windows the print system component's DllGetActivationFactory.
#include "platform/com/activation.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <cstring>
#include <vector>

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

}  // namespace

std::u16string ClsidText(const CLSID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1),
                unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return std::u16string(text, text + std::strlen(text));
}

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

FactoryFunction FindRuntimeClass(const std::u16string& className) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  auto it = r.runtimeClasses.find(className);
  return it == r.runtimeClasses.end() ? nullptr : it->second;
}

CreateFunction FindComClass(const CLSID& clsid) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  for (auto& entry : r.comClasses)
    if (entry.first == clsid) return entry.second;
  return nullptr;
}

}  // namespace qp::activation
