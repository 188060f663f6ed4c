// Stand-in internal: the print system of the process: the print manager of each
// window, the dialog on show, and where print jobs are written.
#pragma once

#include <memory>
#include <string>

#include "platform/com/runtime_class.h"
#include "platform/printing/event_source.h"
#include "platform/printing/winrt_types.h"

namespace qp::printing {

class Dialog;
class PrintTaskRequestedArgs;

using TaskRequestedEventHandler = ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>;

class PrintManagerObject final : public RuntimeClass<IPrintManager> {
 public:
  explicit PrintManagerObject(HWND window) : window_(window) {}
  HRESULT STDMETHODCALLTYPE add_PrintTaskRequested(TaskRequestedEventHandler* eventHandler,
                                                   EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_PrintTaskRequested(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override;

  HWND Window() const { return window_; }
  size_t HandlerCount() const { return taskRequested_.Count(); }
  // The first failure of the handlers, else S_OK.
  HRESULT RaiseTaskRequested(IPrintTaskRequestedEventArgs* args);
  void ReleaseHandlers() { taskRequested_.Clear(); }

 private:
  const HWND window_;
  EventSource<TaskRequestedEventHandler> taskRequested_{"PrintTaskRequested"};
};

// The window's print manager, made on first use; null for a window that does not exist.
ComPtr<PrintManagerObject> ManagerForWindow(HWND window);
// The window went away: its print manager lets go of its handlers.
void ForgetWindow(HWND window);

std::shared_ptr<Dialog> CurrentDialog();
// Makes dialog the one on show, unless its window's dialog is still showing (false).
// A previous dialog of another window that is still open is closed first.
bool ShowDialog(const std::shared_ptr<Dialog>& dialog);

// The folder print jobs are written to (UTF-8), made when a job starts.
std::string JobFolder();
void SetJobFolder(const std::string& folder);

// Whether a job sent on to a printer stays in the job folder once the printer has it
// (by default it goes: the printer has the document).
bool KeepSentJobs();
void SetKeepSentJobs(bool keep);

// Back to a fresh print system: the dialog ends, every print manager and its handlers
// go, the printer model, the job folder and keeping sent jobs are the defaults again,
// and so is the delivery of calls into apartments (a delivered call still waiting is given up).
void ResetPrintSystem();

}  // namespace qp::printing
