#include "testing/sim/sim.h"

#include <cstdio>

#include "platform/printing/dialog_threads.h"
#include "platform/printing/print_dialog.h"
#include "platform/printing/print_system.h"
#include "platform/printing/printer_link.h"
#include "platform/printing/task_options.h"

namespace qp::sim {
namespace {

using printing::CurrentDialog;

template <class F>
void WithDialog(const char* action, F f) {
  if (auto dialog = CurrentDialog()) {
    f(*dialog);
  } else {
    std::fprintf(stderr, "qp::sim::%s: no print dialog is shown\n", action);
  }
}

printing::TaskOptions* OptionsOf(const std::shared_ptr<printing::Dialog>& dialog,
                                 ComPtr<printing::PrintTaskObject>& task) {
  if (!dialog) return nullptr;
  task = dialog->Task();
  return task ? task->Options() : nullptr;
}

}  // namespace

void Reset() {
  printing::ResetPrintSystem();
  WaitIdle(std::chrono::seconds(20));
  qp::fault::Reset();
}

PrinterModel GetPrinterModel() { return printing::CurrentPrinterModel(); }
void SetPrinterModel(const PrinterModel& model) { printing::SetPrinterModel(model); }
void SetJobFolder(const std::string& folder) { printing::SetJobFolder(folder); }
std::string JobFolder() { return printing::JobFolder(); }
void SetKeepSentJobs(bool keep) { printing::SetKeepSentJobs(keep); }

std::string UsePrinter(const std::string& name) {
  printing::OpenedPrinter opened = printing::OpenPrinter(name);
  if (!opened.model) return opened.error;
  printing::SetPrinterModel(*opened.model);
  return {};
}

void ShowPage(UINT32 jobPage, FLOAT width, FLOAT height) {
  WithDialog("ShowPage", [&](printing::Dialog& d) { d.ShowPage(jobPage, width, height); });
}
void SetOptionValue(const std::u16string& id, const std::u16string& value) {
  WithDialog("SetOptionValue", [&](printing::Dialog& d) { d.SetOption(id, value); });
}
void RaiseOptionChange(const std::u16string& id) {
  WithDialog("RaiseOptionChange", [&](printing::Dialog& d) { d.RaiseOptionChange(id); });
}
void RaiseNullOptionChange() {
  WithDialog("RaiseNullOptionChange", [&](printing::Dialog& d) { d.RaiseOptionChange(std::nullopt); });
}
void ChangePrinter() {
  WithDialog("ChangePrinter", [&](printing::Dialog& d) { d.ChangePrinter(); });
}
void SetCustomPageRanges(const std::vector<std::pair<INT32, INT32>>& ranges) {
  WithDialog("SetCustomPageRanges", [&](printing::Dialog& d) { d.SetCustomPageRanges(ranges); });
}
void Print() {
  WithDialog("Print", [&](printing::Dialog& d) { d.Print(); });
}
void Cancel() {
  WithDialog("Cancel", [&](printing::Dialog& d) { d.Close(); });
}
void CloseDialog() {
  WithDialog("CloseDialog", [&](printing::Dialog& d) { d.Close(); });
}
void EndUiOperation(AsyncStatus status, HRESULT errorCode) {
  WithDialog("EndUiOperation", [&](printing::Dialog& d) { d.EndUiOperation(status, errorCode); });
}
void CompleteTask(PrintTaskCompletion completion) {
  WithDialog("CompleteTask", [&](printing::Dialog& d) { d.CompleteTask(completion, S_OK); });
}
void CompleteTaskUnreadable(HRESULT readFailure) {
  WithDialog("CompleteTaskUnreadable", [&](printing::Dialog& d) {
    d.CompleteTask(ABI::Windows::Graphics::Printing::PrintTaskCompletion_Failed,
                   FAILED(readFailure) ? readFailure : E_FAIL);
  });
}
void RequestSourceAgain() {
  WithDialog("RequestSourceAgain", [&](printing::Dialog& d) { d.RequestSourceAgain(); });
}
void RequestPreviewPage(UINT32 jobPage, FLOAT width, FLOAT height) { ShowPage(jobPage, width, height); }

void SetApartmentDelivery(ApartmentDelivery delivery) { printing::SetApartmentDelivery(delivery); }
ApartmentDelivery CurrentApartmentDelivery() { return printing::CurrentApartmentDelivery(); }
void SetDeliveryWatchdog(std::chrono::milliseconds limit) { printing::SetDeliveryWatchdog(limit); }
std::vector<std::string> DeliveryStalls() { return printing::DeliveryStalls(); }
std::vector<DeliveredCall> DeliveredCalls() { return printing::DeliveredCalls(); }

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // the host's own loop ends on it
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool WaitIdle(std::chrono::milliseconds timeout) {
  std::string busy;
  if (printing::WaitIdle(timeout, &busy, PumpMessages)) return true;
  std::fprintf(stderr, "qp::sim::WaitIdle: the print dialog is still busy after %lld ms: %s\n",
               static_cast<long long>(timeout.count()), busy.c_str());
  return false;
}

bool WaitSettled(std::chrono::milliseconds timeout) {
  std::string busy;
  if (printing::WaitSettled(timeout, &busy, PumpMessages)) return true;
  std::fprintf(stderr, "qp::sim::WaitSettled: the print dialog is still busy after %lld ms: %s\n",
               static_cast<long long>(timeout.count()), busy.c_str());
  return false;
}

bool HasDialog() { return CurrentDialog() != nullptr; }

bool DialogEnded() {
  auto dialog = CurrentDialog();
  return dialog && dialog->Ended();
}

HWND DialogWindow() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->Window() : nullptr;
}

bool HasTask() {
  auto dialog = CurrentDialog();
  return dialog && dialog->Task();
}

std::u16string TaskTitle() {
  auto dialog = CurrentDialog();
  ComPtr<printing::PrintTaskObject> task = dialog ? dialog->Task() : nullptr;
  return task ? task->Title() : std::u16string();
}

bool HasSource() {
  auto dialog = CurrentDialog();
  return dialog && dialog->HasSource();
}

std::optional<AsyncStatus> UiOperationStatus() {
  auto dialog = CurrentDialog();
  if (!dialog) return std::nullopt;
  return dialog->Operation()->Status();
}

std::vector<std::u16string> DisplayedOptions() {
  ComPtr<printing::PrintTaskObject> task;
  printing::TaskOptions* options = OptionsOf(CurrentDialog(), task);
  return options ? options->Displayed()->Items() : std::vector<std::u16string>{};
}

std::vector<OptionInfo> Options() {
  ComPtr<printing::PrintTaskObject> task;
  printing::TaskOptions* options = OptionsOf(CurrentDialog(), task);
  return options ? options->Details()->Infos() : std::vector<OptionInfo>{};
}

std::optional<OptionInfo> Option(const std::u16string& id) {
  for (auto& info : Options())
    if (info.id == id) return info;
  return std::nullopt;
}

std::optional<UINT32> JobPageCount() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->JobPageCount() : std::nullopt;
}

std::optional<UINT32> DisplayedPage() {
  auto dialog = CurrentDialog();
  if (!dialog) return std::nullopt;
  return dialog->DisplayedPage();
}

std::vector<PreviewPage> PreviewPages() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->PreviewPages(true) : std::vector<PreviewPage>{};
}

std::vector<PreviewPage> PreviewPageRecords() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->PreviewPages(false) : std::vector<PreviewPage>{};
}

std::optional<PreviewPage> PreviewPageOf(UINT32 jobPage) {
  auto dialog = CurrentDialog();
  return dialog ? dialog->PreviewPageOf(jobPage) : std::nullopt;
}

std::optional<PrintJob> Job() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->Job() : std::nullopt;
}

std::optional<TaskPresets> PresetsAtSource() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->PresetsAtSource() : std::nullopt;
}

std::optional<TaskPresets> CurrentTaskOptions() {
  ComPtr<printing::PrintTaskObject> task;
  printing::TaskOptions* options = OptionsOf(CurrentDialog(), task);
  if (!options) return std::nullopt;
  return options->Presets();
}

std::optional<PrintPageDescription> PageDescription() {
  ComPtr<printing::PrintTaskObject> task;
  printing::TaskOptions* options = OptionsOf(CurrentDialog(), task);
  if (!options) return std::nullopt;
  return options->Describe();
}

std::vector<DialogCall> Calls() {
  auto dialog = CurrentDialog();
  return dialog ? dialog->Calls() : std::vector<DialogCall>{};
}

std::vector<DialogCall> CallsOf(const std::string& what) {
  std::vector<DialogCall> calls;
  for (auto& call : Calls())
    if (call.what == what) calls.push_back(call);
  return calls;
}

size_t TaskRequestedHandlerCount(HWND window) {
  ComPtr<printing::PrintManagerObject> manager = printing::ManagerForWindow(window);
  return manager ? manager->HandlerCount() : 0;
}

size_t CompletedHandlerCount() {
  auto dialog = CurrentDialog();
  ComPtr<printing::PrintTaskObject> task = dialog ? dialog->Task() : nullptr;
  return task ? task->CompletedHandlerCount() : 0;
}

size_t OptionChangedHandlerCount() {
  ComPtr<printing::PrintTaskObject> task;
  printing::TaskOptions* options = OptionsOf(CurrentDialog(), task);
  return options ? options->Details()->OptionChangedHandlerCount() : 0;
}

size_t BeginValidationHandlerCount() {
  ComPtr<printing::PrintTaskObject> task;
  printing::TaskOptions* options = OptionsOf(CurrentDialog(), task);
  return options ? options->Details()->BeginValidationHandlerCount() : 0;
}

}  // namespace qp::sim
