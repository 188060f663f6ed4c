// "Windows.Graphics.Printing.PrintManager" for desktop windows: IPrintManagerInterop.
#include <chrono>
#include <future>

#include "platform/com/activation.h"
#include "platform/printing/apartment_delivery.h"
#include "platform/printing/dialog_threads.h"
#include "platform/printing/print_dialog.h"
#include "platform/printing/print_system.h"
#include "platform/printing/printing.h"
#include "platform/printing/winrt_text.h"
#include "platform/win32/win32.h"

namespace qp::printing {
namespace {

class PrintManagerInterop final : public activation::FactoryObject<IPrintManagerInterop> {
 public:
  HRESULT STDMETHODCALLTYPE GetForWindow(HWND appWindow, REFIID riid, void** printManager) override {
    if (!printManager) return E_POINTER;
    *printManager = nullptr;
    QP_FAULT_POINT("IPrintManagerInterop::GetForWindow", nullptr);
    ComPtr<PrintManagerObject> manager = ManagerForWindow(appWindow);
    if (!manager) return E_INVALIDARG;
    return manager->QueryInterface(riid, printManager);
  }

  HRESULT STDMETHODCALLTYPE ShowPrintUIForWindowAsync(HWND appWindow, REFIID riid, void** asyncOperation) override {
    if (!asyncOperation) return E_POINTER;
    *asyncOperation = nullptr;
    QP_FAULT_POINT("IPrintManagerInterop::ShowPrintUIForWindowAsync", nullptr);
    ComPtr<PrintManagerObject> manager = ManagerForWindow(appWindow);
    if (!manager) return E_INVALIDARG;
    PrinterModel model = CurrentPrinterModel();
    // The print dialog belongs to its window: only the window's thread shows it.
    if (GetWindowThreadProcessId(appWindow, nullptr) != GetCurrentThreadId()) return model.showOnOtherThreadRefusal;
    ComPtr<UiOperation> operation = Make<UiOperation>();
    if (!operation) return E_OUTOFMEMORY;
    void* answer = nullptr;
    HRESULT hr = operation->QueryOwn(riid, &answer);
    if (FAILED(hr)) return hr;

    auto dialog = std::make_shared<Dialog>(appWindow, manager, operation, model);
    operation->SetDialog(dialog);
    // One dialog at a time for a window; the one on show stays as it is.
    if (!ShowDialog(dialog)) {
      static_cast<IUnknown*>(answer)->Release();
      return model.showWhileOpenRefusal;
    }
    *asyncOperation = answer;
    if (model.taskRequestedBeforeShowReturns && !OnDialogThread()) {
      // The request arrives on a dialog thread while this call waits for it; a handler
      // bound to this thread's apartment runs here meanwhile, as in any outgoing call.
      auto raised = std::make_shared<std::promise<void>>();
      std::future<void> done = raised->get_future();
      dialog->Open([raised] { raised->set_value(); });
      while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) DispatchDeliveredCalls();
    } else {
      dialog->Open(nullptr);
    }
    return S_OK;
  }
};

HRESULT GetPrintManagerInterop(REFIID riid, void** factory) {
  ComPtr<PrintManagerInterop> object = Make<PrintManagerInterop>();
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(riid, factory);
}

activation::RuntimeClassRegistrar registrar(RuntimeClass_Windows_Graphics_Printing_PrintManager,
                                            GetPrintManagerInterop);

}  // namespace
}  // namespace qp::printing
