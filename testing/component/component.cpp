// The print system as a Windows Runtime component (qpprintsystem.dll), test equipment
// for running the real quorbel_print.dll under Wine, which has no print system of its
// own. combase finds it through the registry (ActivatableClassId\<class>\DllPath) and
// asks it for each class's factory on every activation; the classes' shared state
// (print managers, the dialog, the printer model) lives in this module.

#include "platform/com/activation.h"
#include "platform/com/fault.h"
#include "platform/printing/winrt_text.h"

// The print control that Wine lacks.
#include "testing/wine/print_control.h"
// The dialog's user for hosts that do not drive the control surface themselves.
#include "testing/component/scripted_user.h"

namespace {

// Once, at the first activation: the environment's scripted user, if any.
HRESULT PrepareScriptedUser() {
  static const HRESULT started = qp::sim::StartScriptedUserFromEnvironment();
  return started;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetActivationFactory(HSTRING activatableClassId,
                                                                         IActivationFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (!activatableClassId) return E_INVALIDARG;
  std::u16string name = qp::printing::TextOf(activatableClassId);
  if (HRESULT hr = qp::fault::Check("RoGetActivationFactory", name.c_str()); FAILED(hr)) return hr;
  // The print step must either work or fail loudly; the install happens once, and every
  // later call gives the first call's result.
  if (HRESULT hr = qp::graphics::InstallReplayPrintControl(); FAILED(hr)) return hr;
  if (HRESULT hr = PrepareScriptedUser(); FAILED(hr)) return hr;
  qp::activation::FactoryFunction function = qp::activation::FindRuntimeClass(name);
  if (!function) return CLASS_E_CLASSNOTAVAILABLE;
  return function(__uuidof(IActivationFactory), reinterpret_cast<void**>(factory));
}

// Never unloaded: the dialog's threads and the print system's state belong to the module.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
