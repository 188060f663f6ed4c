// The apartment seam under Windows: combase says which apartment the calling thread is
// in and when it ends, and the calls travel in the thread's own message queue, to a
// message-only window there, as COM's own calls into a single-threaded apartment do.
#include <objbase.h>

#include <vector>

#include "platform/printing/apartment.h"

namespace qp::printing {
namespace {

const wchar_t kDeliveryClass[] = L"QuorbelPrintSystemDelivery";

// Told by combase of the thread's CoUninitialize calls; the last one ends the apartment.
class EndWatch final : public IInitializeSpy {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IInitializeSpy) return E_NOINTERFACE;
    *ppv = static_cast<IInitializeSpy*>(this);
    AddRef();
    return S_OK;
  }
  // Lives as long as its thread, which revokes it as it goes.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT hrCoInit, DWORD, DWORD) override { return hrCoInit; }
  HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD newThreadApartmentRefs) override {
    if (newThreadApartmentRefs == 0) {
      std::vector<std::function<void()>> ending = std::move(atEnd);
      atEnd.clear();
      for (auto& run : ending) run();
    }
    return S_OK;
  }

  ~EndWatch() {
    if (registered) CoRevokeInitializeSpy(cookie);
  }

  std::vector<std::function<void()>> atEnd;
  bool registered = false;
  ULARGE_INTEGER cookie{};
};

}  // namespace

bool CallerInSingleThreadedApartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return false;
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

void AtCallerApartmentEnd(std::function<void()> atEnd) {
  thread_local EndWatch watch;
  if (!watch.registered) watch.registered = SUCCEEDED(CoRegisterInitializeSpy(&watch, &watch.cookie));
  if (watch.registered) watch.atEnd.push_back(std::move(atEnd));
}

HWND CreateDeliveryWindow(WNDPROC proc) {
  static const bool registered = [proc] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kDeliveryClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, kDeliveryClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

void DestroyDeliveryWindow(HWND window) { DestroyWindow(window); }

}  // namespace qp::printing
