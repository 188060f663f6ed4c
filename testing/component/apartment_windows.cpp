// The apartment seam under Windows: combase says which apartment the calling thread is
// in and when it ends, and the calls travel in the thread's own message queue, to a
// message-only window there, as COM's own calls into a single-threaded apartment do.
#include <objbase.h>
#include <roapi.h>

#include <new>
#include <vector>

#include "platform/printing/apartment.h"

namespace qp::printing {
namespace {

const wchar_t kDeliveryClass[] = L"QuorbelPrintSystemDelivery";

// Told by combase of the thread's CoUninitialize calls; the last one ends the apartment,
// and the watch revokes itself then. It is counted, not owned by the thread: combase
// holds it while it is registered, and a thread that ends inside its apartment leaves
// it to combase's own clean-up of the thread, which may come after the thread's other
// destructors have run.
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
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT hrCoInit, DWORD, DWORD) override { return hrCoInit; }
  HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD newThreadApartmentRefs) override;

  std::vector<std::function<void()>> atEnd;
  ULARGE_INTEGER cookie{};

 private:
  ~EndWatch() = default;
  LONG refs_ = 1;
};

// The calling thread's watch of its current apartment; null before one is registered
// and after its apartment ended.
thread_local EndWatch* t_watch = nullptr;

HRESULT EndWatch::PostUninitialize(DWORD newThreadApartmentRefs) {
  if (newThreadApartmentRefs != 0) return S_OK;
  AddRef();  // alive to the end of this call, whoever lets go of it meanwhile
  std::vector<std::function<void()>> ending = std::move(atEnd);
  atEnd.clear();
  if (t_watch == this) {
    t_watch = nullptr;
    CoRevokeInitializeSpy(cookie);
    Release();  // the thread's
  }
  for (auto& run : ending) run();
  Release();
  return S_OK;
}

}  // namespace

bool CallerInSingleThreadedApartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return false;
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

void AtCallerApartmentEnd(std::function<void()> atEnd) {
  if (!t_watch) {
    auto* watch = new (std::nothrow) EndWatch;
    if (!watch) return;
    if (FAILED(CoRegisterInitializeSpy(watch, &watch->cookie))) {
      watch->Release();
      return;
    }
    t_watch = watch;
  }
  t_watch->atEnd.push_back(std::move(atEnd));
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

DialogThreadApartment::DialogThreadApartment() : entered_(SUCCEEDED(RoInitialize(RO_INIT_MULTITHREADED))) {}

DialogThreadApartment::~DialogThreadApartment() {
  if (entered_) RoUninitialize();
}

}  // namespace qp::printing
