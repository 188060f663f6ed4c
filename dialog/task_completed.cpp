// OnTaskCompleted: the print task has ended; the way it ended becomes the outcome.
#include "dialog/print_task_handlers.h"
#include "platform/com/callback.h"

using ABI::Windows::Graphics::Printing::IPrintTask;
using ABI::Windows::Graphics::Printing::IPrintTaskCompletedEventArgs;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Abandoned;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Failed;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Submitted;

qp::ComPtr<PrintTaskCompletedHandler> MakeTaskCompletedHandler(std::shared_ptr<State> state) {
  return qp::Callback<PrintTaskCompletedHandler>(
      [state = std::move(state)](IPrintTask*, IPrintTaskCompletedEventArgs* args) {
        return OnTaskCompleted(*state, args);
      });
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
