// Stand-in internal: a print task and the objects of its life: the print-task request
// and its event arguments, the source request with its deferral, and the completion.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/com/runtime_class.h"
#include "platform/printing/event_source.h"
#include "platform/printing/task_options.h"

namespace qp::printing {

class Dialog;

using TaskCompletedHandler = ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*>;
using TaskRequestedHandler = ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>;
using TaskEventHandler = ITypedEventHandler<PrintTask*, IInspectable*>;
using TaskProgressingHandler = ITypedEventHandler<PrintTask*, PrintTaskProgressingEventArgs*>;

class PrintTaskObject final : public RuntimeClass<IPrintTask> {
 public:
  PrintTaskObject(std::u16string title, ComPtr<IPrintTaskSourceRequestedHandler> sourceHandler,
                  ComPtr<TaskOptions> options);

  HRESULT STDMETHODCALLTYPE
  get_Properties(ABI::Windows::ApplicationModel::DataTransfer::IDataPackagePropertySet** value) override;
  HRESULT STDMETHODCALLTYPE get_Source(IPrintDocumentSource** value) override;
  HRESULT STDMETHODCALLTYPE get_Options(IPrintTaskOptionsCore** value) override;
  HRESULT STDMETHODCALLTYPE add_Previewing(TaskEventHandler* eventHandler,
                                           EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_Previewing(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE add_Submitting(TaskEventHandler* eventHandler,
                                           EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_Submitting(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE add_Progressing(TaskProgressingHandler* eventHandler,
                                            EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_Progressing(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE add_Completed(TaskCompletedHandler* eventHandler, EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_Completed(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override;

  const std::u16string& Title() const { return title_; }
  TaskOptions* Options() const { return options_.Get(); }
  ComPtr<IPrintTaskSourceRequestedHandler> SourceHandler() const;
  size_t CompletedHandlerCount() const { return completed_.Count(); }
  // Raises Completed with the completion, or with one whose get_Completion fails with
  // readFailure; the first failure of the handlers, else S_OK.
  HRESULT RaiseCompleted(PrintTaskCompletion completion, HRESULT readFailure);
  // The dialog is gone: the source handler and the completion handlers are let go.
  void ReleaseHandlers();

 private:
  const std::u16string title_;
  const ComPtr<TaskOptions> options_;
  mutable std::mutex lock_;
  ComPtr<IPrintTaskSourceRequestedHandler> sourceHandler_;
  EventSource<TaskCompletedHandler> completed_{"Completed"};
};

// The deferrals taken on one request: the print system goes on once each is complete.
class PendingDeferrals {
 public:
  void Take();
  void Complete();
  // Waits until every deferral taken is complete; false when giveUp says so, or the
  // deadline passes, first.
  bool Wait(const std::function<bool()>& giveUp,
            std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
  bool Taken() const;
  // Whether a deferral taken is not complete yet.
  bool Open() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int open_ = 0;
  bool taken_ = false;
};

// A request's deadline, as the print system's clock and as the DateTime it reports
// (100-ns intervals since 1601-01-01 UTC).
struct RequestDeadline {
  std::chrono::steady_clock::time_point at;
  INT64 universalTime = 0;
  static RequestDeadline After(std::chrono::milliseconds length);
};

class PrintTaskRequestObject final : public RuntimeClass<IPrintTaskRequest> {
 public:
  PrintTaskRequestObject(std::weak_ptr<Dialog> dialog, PrinterModel model, RequestDeadline deadline);
  HRESULT STDMETHODCALLTYPE CreatePrintTask(HSTRING title, IPrintTaskSourceRequestedHandler* handler,
                                            IPrintTask** task) override;
  HRESULT STDMETHODCALLTYPE get_Deadline(DateTime* value) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(IPrintTaskRequestedDeferral** deferral) override;

  void CompleteDeferral() { deferrals_.Complete(); }
  // After the handlers returned: whether they answered by the deadline, every deferral
  // taken completed. False also when the wait was given up.
  bool AnsweredInTime(const std::function<bool()>& giveUp);

 private:
  const std::weak_ptr<Dialog> dialog_;
  const PrinterModel model_;
  const RequestDeadline deadline_;
  PendingDeferrals deferrals_;
};

class PrintTaskRequestedArgs final : public RuntimeClass<IPrintTaskRequestedEventArgs> {
 public:
  explicit PrintTaskRequestedArgs(ComPtr<PrintTaskRequestObject> request) : request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Request(IPrintTaskRequest** value) override;

 private:
  ComPtr<PrintTaskRequestObject> request_;
};

class SourceRequestedArgs final : public RuntimeClass<IPrintTaskSourceRequestedArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_Deadline(DateTime* value) override;
  HRESULT STDMETHODCALLTYPE SetSource(IPrintDocumentSource* source) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(IPrintTaskSourceRequestedDeferral** deferral) override;

  void CompleteDeferral() { deferrals_.Complete(); }
  // After the handler returned: waits until every deferral taken is complete. False
  // when the wait was given up (the dialog closed or the process exits).
  bool WaitForDeferral(const std::function<bool()>& giveUp) { return deferrals_.Wait(giveUp); }
  ComPtr<IPrintDocumentSource> Source() const;
  bool DeferralTaken() const { return deferrals_.Taken(); }
  bool DeferralOpen() const { return deferrals_.Open(); }

 private:
  mutable std::mutex lock_;
  ComPtr<IPrintDocumentSource> source_;
  PendingDeferrals deferrals_;
};

}  // namespace qp::printing
