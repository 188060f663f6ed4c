#include "platform/printing/print_task.h"

#include <algorithm>
#include <chrono>

#include "platform/printing/print_dialog.h"
#include "platform/printing/printing.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {
namespace {

class CompletedArgs final : public RuntimeClass<IPrintTaskCompletedEventArgs> {
 public:
  CompletedArgs(PrintTaskCompletion completion, HRESULT readFailure)
      : completion_(completion), readFailure_(readFailure) {}
  HRESULT STDMETHODCALLTYPE get_Completion(PrintTaskCompletion* value) override {
    if (!value) return E_POINTER;
    QP_FAULT_POINT("IPrintTaskCompletedEventArgs::get_Completion", nullptr);
    if (FAILED(readFailure_)) return readFailure_;
    *value = completion_;
    return S_OK;
  }

 private:
  const PrintTaskCompletion completion_;
  const HRESULT readFailure_;
};

// The deferral of a request: completing it (once; again changes nothing) lets the
// print system go on.
template <class Interface, class Request>
class DeferralObject final : public RuntimeClass<Interface> {
 public:
  DeferralObject(ComPtr<Request> request, const char* operation)
      : request_(std::move(request)), operation_(operation) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    QP_FAULT_POINT(operation_, nullptr);
    ComPtr<Request> request;
    {
      std::lock_guard guard(lock_);
      request = std::move(request_);
    }
    if (request) request->CompleteDeferral();
    return S_OK;
  }

 private:
  std::mutex lock_;
  ComPtr<Request> request_;
  const char* const operation_;
};

template <class Interface, class Request>
HRESULT NewDeferral(Request* request, const char* operation, PendingDeferrals& deferrals, Interface** deferral) {
  ComPtr<DeferralObject<Interface, Request>> made =
      Make<DeferralObject<Interface, Request>>(ComPtr<Request>(request), operation);
  if (!made) return E_OUTOFMEMORY;
  deferrals.Take();
  *deferral = made.Detach();
  return S_OK;
}

}  // namespace

PrintTaskObject::PrintTaskObject(std::u16string title, ComPtr<IPrintTaskSourceRequestedHandler> sourceHandler,
                                 ComPtr<TaskOptions> options)
    : title_(std::move(title)), options_(std::move(options)), sourceHandler_(std::move(sourceHandler)) {}

HRESULT PrintTaskObject::get_Properties(ABI::Windows::ApplicationModel::DataTransfer::IDataPackagePropertySet** value) {
  if (value) *value = nullptr;
  QP_NOT_SUPPORTED("IPrintTask::get_Properties");
}
HRESULT PrintTaskObject::get_Source(IPrintDocumentSource** value) {
  if (value) *value = nullptr;
  QP_NOT_SUPPORTED("IPrintTask::get_Source");
}
HRESULT PrintTaskObject::add_Previewing(TaskEventHandler*, EventRegistrationToken*) {
  QP_NOT_SUPPORTED("IPrintTask::add_Previewing");
}
HRESULT PrintTaskObject::remove_Previewing(EventRegistrationToken) {
  QP_NOT_SUPPORTED("IPrintTask::remove_Previewing");
}
HRESULT PrintTaskObject::add_Submitting(TaskEventHandler*, EventRegistrationToken*) {
  QP_NOT_SUPPORTED("IPrintTask::add_Submitting");
}
HRESULT PrintTaskObject::remove_Submitting(EventRegistrationToken) {
  QP_NOT_SUPPORTED("IPrintTask::remove_Submitting");
}
HRESULT PrintTaskObject::add_Progressing(TaskProgressingHandler*, EventRegistrationToken*) {
  QP_NOT_SUPPORTED("IPrintTask::add_Progressing");
}
HRESULT PrintTaskObject::remove_Progressing(EventRegistrationToken) {
  QP_NOT_SUPPORTED("IPrintTask::remove_Progressing");
}

HRESULT PrintTaskObject::get_Options(IPrintTaskOptionsCore** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTask::get_Options", nullptr);
  // Handed over as it is: the application's query faults are for its own queries.
  IPrintTaskOptionsCore* core = options_.Get();
  if (core) core->AddRef();
  *value = core;
  return S_OK;
}

HRESULT PrintTaskObject::add_Completed(TaskCompletedHandler* eventHandler, EventRegistrationToken* eventCookie) {
  QP_FAULT_POINT("IPrintTask::add_Completed", nullptr);
  return completed_.Add(eventHandler, eventCookie);
}

HRESULT PrintTaskObject::remove_Completed(EventRegistrationToken eventCookie) {
  QP_FAULT_POINT("IPrintTask::remove_Completed", nullptr);
  return completed_.Remove(eventCookie);
}

HRESULT PrintTaskObject::GetRuntimeClassName(HSTRING* className) {
  return NewHString(u"Windows.Graphics.Printing.PrintTask", className);
}

ComPtr<IPrintTaskSourceRequestedHandler> PrintTaskObject::SourceHandler() const {
  std::lock_guard guard(lock_);
  return sourceHandler_;
}

HRESULT PrintTaskObject::RaiseCompleted(PrintTaskCompletion completion, HRESULT readFailure) {
  ComPtr<CompletedArgs> args = Make<CompletedArgs>(completion, readFailure);
  if (!args) return E_OUTOFMEMORY;
  HRESULT first = S_OK;
  for (auto& handler : completed_.Snapshot()) {
    HRESULT hr = handler->Invoke(this, args.Get());
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

void PrintTaskObject::ReleaseHandlers() {
  ComPtr<IPrintTaskSourceRequestedHandler> released;
  {
    std::lock_guard guard(lock_);
    released = std::move(sourceHandler_);
  }
  completed_.Clear();
}

void PendingDeferrals::Take() {
  std::lock_guard guard(lock_);
  ++open_;
  taken_ = true;
}

void PendingDeferrals::Complete() {
  {
    std::lock_guard guard(lock_);
    if (open_ > 0) --open_;
  }
  changed_.notify_all();
}

bool PendingDeferrals::Wait(const std::function<bool()>& giveUp, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  while (open_ > 0) {
    if (giveUp() || std::chrono::steady_clock::now() >= deadline) return false;
    // A short slice: giveUp has no signal of its own.
    const auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    changed_.wait_until(guard, std::min(slice, deadline));
  }
  return true;
}

bool PendingDeferrals::Taken() const {
  std::lock_guard guard(lock_);
  return taken_;
}

bool PendingDeferrals::Open() const {
  std::lock_guard guard(lock_);
  return open_ > 0;
}

RequestDeadline RequestDeadline::After(std::chrono::milliseconds length) {
  // The DateTime epoch, 1601-01-01, is 11 644 473 600 s before the system clock's.
  constexpr INT64 kUnixEpochAsUniversalTime = 116444736000000000;
  using Ticks = std::chrono::duration<INT64, std::ratio<1, 10000000>>;
  RequestDeadline deadline;
  deadline.at = std::chrono::steady_clock::now() + length;
  deadline.universalTime =
      kUnixEpochAsUniversalTime +
      std::chrono::duration_cast<Ticks>((std::chrono::system_clock::now() + length).time_since_epoch()).count();
  return deadline;
}

PrintTaskRequestObject::PrintTaskRequestObject(std::weak_ptr<Dialog> dialog, PrinterModel model,
                                               RequestDeadline deadline)
    : dialog_(std::move(dialog)), model_(std::move(model)), deadline_(deadline) {}

HRESULT PrintTaskRequestObject::get_Deadline(DateTime* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintTaskRequest::get_Deadline", nullptr);
  value->UniversalTime = deadline_.universalTime;
  return S_OK;
}

HRESULT PrintTaskRequestObject::GetDeferral(IPrintTaskRequestedDeferral** deferral) {
  if (!deferral) return E_POINTER;
  *deferral = nullptr;
  QP_FAULT_POINT("IPrintTaskRequest::GetDeferral", nullptr);
  return NewDeferral(this, "IPrintTaskRequestedDeferral::Complete", deferrals_, deferral);
}

bool PrintTaskRequestObject::AnsweredInTime(const std::function<bool()>& giveUp) {
  if (std::chrono::steady_clock::now() >= deadline_.at) return false;
  return deferrals_.Wait(giveUp, deadline_.at);
}

HRESULT PrintTaskRequestObject::CreatePrintTask(HSTRING title, IPrintTaskSourceRequestedHandler* handler,
                                                IPrintTask** task) {
  if (!task) return E_POINTER;
  *task = nullptr;
  QP_FAULT_POINT("IPrintTaskRequest::CreatePrintTask", nullptr);
  if (!handler) return E_INVALIDARG;
  std::shared_ptr<Dialog> dialog = dialog_.lock();
  if (!dialog) return E_ABORT;
  ComPtr<TaskOptions> options = Make<TaskOptions>(model_);
  if (!options) return E_OUTOFMEMORY;
  // Called when the dialog needs the source: in the apartment it came from.
  ComPtr<IPrintTaskSourceRequestedHandler> sourceHandler = BindToCallerApartment(handler, "SourceRequested");
  if (!sourceHandler) return E_OUTOFMEMORY;
  ComPtr<PrintTaskObject> created = Make<PrintTaskObject>(TextOf(title), std::move(sourceHandler), options);
  if (!created) return E_OUTOFMEMORY;
  dialog->TaskCreated(created);
  *task = created.Detach();
  return S_OK;
}

HRESULT PrintTaskRequestedArgs::get_Request(IPrintTaskRequest** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTaskRequestedEventArgs::get_Request", nullptr);
  return request_.CopyTo(value);
}

HRESULT SourceRequestedArgs::get_Deadline(DateTime*) {
  QP_NOT_SUPPORTED("IPrintTaskSourceRequestedArgs::get_Deadline");
}

HRESULT SourceRequestedArgs::SetSource(IPrintDocumentSource* source) {
  QP_FAULT_POINT("IPrintTaskSourceRequestedArgs::SetSource", nullptr);
  if (!source) return E_INVALIDARG;
  ComPtr<IPrintDocumentSource> old;
  std::lock_guard guard(lock_);
  old = std::exchange(source_, ComPtr<IPrintDocumentSource>(source));
  return S_OK;
}

HRESULT SourceRequestedArgs::GetDeferral(IPrintTaskSourceRequestedDeferral** deferral) {
  if (!deferral) return E_POINTER;
  *deferral = nullptr;
  QP_FAULT_POINT("IPrintTaskSourceRequestedArgs::GetDeferral", nullptr);
  return NewDeferral(this, "IPrintTaskSourceRequestedDeferral::Complete", deferrals_, deferral);
}

ComPtr<IPrintDocumentSource> SourceRequestedArgs::Source() const {
  std::lock_guard guard(lock_);
  return source_;
}

}  // namespace qp::printing
