// OnSourceRequested: the new print task asks for its document source.
#include "base/failure.h"
#include "base/section_lock.h"
#include "base/trace_log.h"
#include "dialog/apply_option_values.h"
#include "dialog/custom_options.h"
#include "dialog/print_task_handlers.h"
#include "dialog/scaling_options.h"
#include "dialog/task_presets.h"
#include "platform/com/callback.h"

using ABI::Windows::Foundation::Collections::IVector;
using ABI::Windows::Graphics::Printing::IPrintDocumentSource;
using ABI::Windows::Graphics::Printing::IPrintTask;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreUIConfiguration;
using ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedArgs;
using ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedDeferral;
using ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedHandler;

namespace {


// The print task the request is for; E_UNEXPECTED before one was stored.
qp::ComPtr<IPrintTask> StoredTask(TaskState& taskState) {
  qp::ComPtr<IPrintTask> task;
  {
    SectionLock hold(taskState.lock);
    task = taskState.printTask;
  }
  if (!task) throw Failure{E_UNEXPECTED};
  return task;
}

void DisplayStandardOptions(const qp::ComPtr<IPrintTaskOptionsCore>& taskOptions) {
  qp::ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
  ThrowIfFailed(taskOptions.As(&ui));
  qp::ComPtr<IVector<HSTRING>> displayed;
  ThrowIfFailed(ui->get_DisplayedOptions(&displayed));
  AddStandardDisplayedOptions(displayed.Get());
}

// Binds the custom options to record and stores it in TaskState. Without bound options
// the source draws with fixed values the dialog cannot change. True when bound.
bool BindScalingOptions(const SourceRequestContext& context, TaskState& taskState,
                        IPrintTaskOptionsCore* taskOptions, const std::shared_ptr<ScalingOptions>& record) {
  const HostPresets& presets = context.presets;
  const bool fitByDefault = presets.fitByDefault != 0;
  const HRESULT bound =
      InitFromTaskOptions(*record, context.documentSource.Get(), taskOptions, fitByDefault, presets.optionLabels);
  if (FAILED(bound)) {
    RenderScaling fixed;
    fixed.mode = fitByDefault ? Fit : Actual;
    context.documentSource->SetScaling(fixed);
    return false;
  }
  SectionLock hold(taskState.lock);
  taskState.scalingOptions = record;
  return true;
}

}  // namespace

qp::ComPtr<IPrintTaskSourceRequestedHandler> MakeSourceRequestedHandler(SourceRequestContext context) {
  return qp::Callback<IPrintTaskSourceRequestedHandler>(
      [context = std::move(context)](IPrintTaskSourceRequestedArgs* args) { return OnSourceRequested(context, args); });
}

HRESULT OnSourceRequested(const SourceRequestContext& context, IPrintTaskSourceRequestedArgs* args) {
  State& state = *context.state;
  state.SetPhase(Phase::SourceRequested);
  HRESULT result = S_OK;
  // Whatever happens once it exists, the deferral is completed: the print system
  // waits for it.
  qp::ComPtr<IPrintTaskSourceRequestedDeferral> deferral;
  try {
    if (!args) throw Failure{E_POINTER};
    ThrowIfFailed(args->GetDeferral(&deferral));

    std::shared_ptr<TaskState> taskState = context.taskState.lock();
    if (!taskState) throw Failure{E_ABORT};
    qp::ComPtr<IPrintTask> task = StoredTask(*taskState);
    qp::ComPtr<IPrintTaskOptionsCore> taskOptions;
    ThrowIfFailed(task->get_Options(&taskOptions));

    ApplyTaskPresets(taskOptions.Get(), context.presets);
    state.SetPhase(Phase::TaskPresetsSet);

    DisplayStandardOptions(taskOptions);
    state.SetPhase(Phase::DisplayedOptionsSet);

    context.documentSource->StoreTaskOptions(taskOptions.Get());
    // Held to the end of the request even when binding fails: it is then the record's
    // last owner, whose destruction unregisters the handlers the set-up registered.
    std::shared_ptr<ScalingOptions> scalingOptions = std::make_shared<ScalingOptions>();
    const bool bound = BindScalingOptions(context, *taskState, taskOptions.Get(), scalingOptions);
    state.SetPhase(Phase::CustomOptionsBound);

    ThrowIfFailed(args->SetSource(static_cast<IPrintDocumentSource*>(context.documentSource.Get())));

    if (bound) {
      const HRESULT applied = ApplyOptionValues(*scalingOptions);
      if (FAILED(applied)) TraceEvent(u"post-source-refresh-failed", u"", u"", applied);
    }
  } catch (...) {
    result = HResultFromCaught();
  }

  if (deferral) {
    const HRESULT completed = deferral->Complete();
    if (SUCCEEDED(result)) result = completed;
  }
  if (FAILED(result)) {
    state.RecordFailure(result);
    state.SetStatus(PrintStatus::Failed);
  }
  return result;
}
