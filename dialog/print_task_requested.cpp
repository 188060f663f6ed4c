// OnPrintTaskRequested: the print manager asks for a print task.
#include "base/failure.h"
#include "base/section_lock.h"
#include "dialog/print_task_handlers.h"
#include "platform/com/callback.h"

using ABI::Windows::Graphics::Printing::IPrintManager;
using ABI::Windows::Graphics::Printing::IPrintTask;
using ABI::Windows::Graphics::Printing::IPrintTaskRequest;
using ABI::Windows::Graphics::Printing::IPrintTaskRequestedEventArgs;
using ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedHandler;

qp::ComPtr<PrintTaskRequestedHandler> MakePrintTaskRequestedHandler(TaskRequestContext context) {
  return qp::Callback<PrintTaskRequestedHandler>(
      [context = std::move(context)](IPrintManager*, IPrintTaskRequestedEventArgs* args) {
        return OnPrintTaskRequested(context, args);
      });
}

HRESULT OnPrintTaskRequested(const TaskRequestContext& context, IPrintTaskRequestedEventArgs* args) {
  State& state = *context.state;
  state.SetPhase(Phase::TaskRequested);
  try {
    if (!args) throw Failure{E_POINTER};
    qp::ComPtr<IPrintTaskRequest> request;
    ThrowIfFailed(args->get_Request(&request));

    SourceRequestContext sourceContext;
    sourceContext.taskState = context.taskState;
    sourceContext.documentSource = context.documentSource;
    sourceContext.state = context.state;
    sourceContext.presets = context.presets;
    qp::ComPtr<IPrintTaskSourceRequestedHandler> sourceHandler = MakeSourceRequestedHandler(std::move(sourceContext));
    if (!sourceHandler) throw Failure{E_OUTOFMEMORY};

    HStringReference title(context.documentTitle);
    qp::ComPtr<IPrintTask> task;
    ThrowIfFailed(request->CreatePrintTask(title.Get(), sourceHandler.Get(), &task));
    {
      SectionLock hold(context.taskState->lock);
      context.taskState->printTask = task;
    }
    state.SetPhase(Phase::TaskCreated);

    qp::ComPtr<PrintTaskCompletedHandler> completedHandler = MakeTaskCompletedHandler(context.state);
    if (!completedHandler) throw Failure{E_OUTOFMEMORY};
    EventRegistrationToken token{};
    ThrowIfFailed(task->add_Completed(completedHandler.Get(), &token));
    {
      SectionLock hold(context.taskState->lock);
      context.taskState->completedToken = token;
      context.taskState->completedRegistered = true;
    }
    return S_OK;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    state.SetStatus(PrintStatus::Failed);
    state.RecordFailure(hr);
    return hr;
  }
}
