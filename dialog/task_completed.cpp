// OnTaskCompleted: the print task has ended; the way it ended becomes the outcome.
#include "dialog/print_task_handlers.h"
#include "platform/com/runtime_class.h"

namespace {

class TaskCompletedHandlerObject final : public qp::RuntimeClass<PrintTaskCompletedHandler> {
 public:
  explicit TaskCompletedHandlerObject(std::shared_ptr<State> state) : state_(std::move(state)) {}
  HRESULT STDMETHODCALLTYPE Invoke(IPrintTask* sender, IPrintTaskCompletedEventArgs* args) override {
    return OnTaskCompleted(*state_, args);
  }

 private:
  const std::shared_ptr<State> state_;
};

}  // namespace

qp::ComPtr<PrintTaskCompletedHandler> MakeTaskCompletedHandler(std::shared_ptr<State> state) {
  return qp::Make<TaskCompletedHandlerObject>(std::move(state));
}

HRESULT OnTaskCompleted(State& state, IPrintTaskCompletedEventArgs* args) {
  PrintTaskCompletion completion = PrintTaskCompletion_Abandoned;
  const HRESULT hr = args ? args->get_Completion(&completion) : E_POINTER;
  if (FAILED(hr)) {
    state.RecordFailure(hr);
    state.SetStatus(PrintStatus::Failed);
    return S_OK;
  }
  switch (completion) {
    case PrintTaskCompletion_Submitted:
      state.SetStatus(PrintStatus::Submitted);
      break;
    case PrintTaskCompletion_Failed:
      state.SetStatus(PrintStatus::Failed);
      break;
    default:  // Abandoned, Canceled and anything unknown
      state.SetStatus(PrintStatus::Cancelled);
      break;
  }
  return S_OK;
}
