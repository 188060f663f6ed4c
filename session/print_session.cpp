#include "session/print_session.h"

#include <new>
#include <vector>

#include "base/activation_factory.h"
#include "base/failure.h"
#include "base/section_lock.h"
#include "base/wide_text.h"
#include "dialog/custom_options.h"
#include "dialog/print_task_handlers.h"
#include "dialog/scaling_options.h"
#include "document/raster_pipe.h"
#include "platform/com/roapi.h"
#include "platform/win32/win32.h"
#include "session/deferred_ui_work.h"
#include "settings/trace_log.h"

HRESULT StartPrintSession(HWND ownerWindow, const char16_t* documentTitle, const char16_t* const* pagePrefixes,
                          const double* pageWidths, const double* pageHeights, uint32_t pageCount,
                          const uint32_t* selectedPages, uint32_t selectedPageCount, int32_t fitByDefault,
                          int32_t orientation, int32_t copies, double paperWidthMm, double paperHeightMm,
                          const char16_t* const* optionLabels, HANDLE rendererReadPipe, HANDLE rendererWritePipe,
                          PrintSession** session) {
  if (!session) return E_POINTER;
  *session = nullptr;
  if (!IsWindow(ownerWindow) || !documentTitle || !optionLabels) return E_INVALIDARG;

  RestartTraceLog();

  PrintSession* s = nullptr;
  try {
    s = new PrintSession;
    s->state = std::make_shared<State>(GetCurrentThreadId());
    s->taskState = std::make_shared<TaskState>();
  } catch (...) {
    delete s;
    return E_OUTOFMEMORY;
  }

  try {
    const HRESULT init = RoInitialize(RO_INIT_SINGLETHREADED);
    if (SUCCEEDED(init)) {
      s->runtimeInitialized = true;
    } else if (init != RPC_E_CHANGED_MODE) {
      // A thread that already runs a multi-threaded apartment is used as it is.
      throw Failure{init};
    }

    s->documentSource = qp::Make<DocumentSource>();
    if (!s->documentSource) throw Failure{E_OUTOFMEMORY};
    ThrowIfFailed(s->documentSource->Initialize(pagePrefixes, pageWidths, pageHeights, pageCount, fitByDefault != 0,
                                                s->state));

    // A raster pipe needs both ends; with one handle only the pages are plain files.
    if (rendererReadPipe && rendererWritePipe) {
      auto pipe = std::make_shared<RasterPipe>();
      pipe->Open(rendererReadPipe, rendererWritePipe);
      s->documentSource->SetRasterPipe(pipe);
    }
    s->state->SetPhase(Phase::DocumentReady);

    qp::ComPtr<IPrintManagerInterop> interop =
        GetActivationFactory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
    ThrowIfFailed(interop->GetForWindow(ownerWindow, IID_PPV_ARGS(&s->printManager)));
    s->state->SetPhase(Phase::PrintManagerReady);

    TaskRequestContext context;
    context.documentTitle = documentTitle;
    context.presets.optionLabels.reserve(OptionLabel::Count);
    for (uint32_t i = 0; i < OptionLabel::Count; ++i) {
      if (!optionLabels[i]) {
        TeardownSession(s);
        return E_INVALIDARG;
      }
      context.presets.optionLabels.emplace_back(optionLabels[i]);
    }
    context.taskState = s->taskState;
    context.documentSource = s->documentSource;
    context.state = s->state;
    context.presets.orientation = orientation;
    context.presets.copies = copies;
    context.presets.paperWidthMm = paperWidthMm;
    context.presets.paperHeightMm = paperHeightMm;
    context.presets.fitByDefault = fitByDefault;
    if (selectedPages) context.presets.selectedPages.assign(selectedPages, selectedPages + selectedPageCount);

    {
      qp::ComPtr<PrintTaskRequestedHandler> handler = MakePrintTaskRequestedHandler(std::move(context));
      if (!handler) throw Failure{E_OUTOFMEMORY};
      ThrowIfFailed(s->printManager->add_PrintTaskRequested(handler.Get(), &s->taskRequestedToken));
      s->taskRequestedRegistered = true;
    }

    // The print-task request may arrive on the print system's thread before this returns.
    ThrowIfFailed(interop->ShowPrintUIForWindowAsync(ownerWindow, IID_PPV_ARGS(&s->printUiOperation)));
    s->state->AdvancePhase(Phase::PrintManagerReady, Phase::DialogRequested);
    *session = s;
    return S_OK;
  } catch (...) {
    const HRESULT hr = HResultFromCaught();
    TeardownSession(s);
    return hr;
  }
}

void PollPrintSession(PrintSession& session, State::Values& values) {
  State& state = *session.state;

  std::shared_ptr<ScalingOptions> scalingOptions;
  {
    SectionLock hold(session.taskState->lock);
    scalingOptions = session.taskState->scalingOptions;
  }
  if (scalingOptions) UpdatePercentVisibility(*scalingOptions);
  scalingOptions.reset();

  if (session.documentSource) {
    const HRESULT refreshed = session.documentSource->RefreshPreview();
    if (FAILED(refreshed)) TraceEvent(u"ui-invalidate-failed", u"", u"", refreshed);
  }

  bool taskExists = false;
  {
    SectionLock hold(session.taskState->lock);
    taskExists = static_cast<bool>(session.taskState->printTask);
  }

  // Until a print task exists the dialog operation is the only source of an outcome.
  qp::ComPtr<IAsyncInfo> info;
  AsyncStatus status = AsyncStatus::Started;
  if (session.printUiOperation && SUCCEEDED(session.printUiOperation.As(&info)) &&
      SUCCEEDED(info->get_Status(&status)) && !taskExists) {
    switch (status) {
      case AsyncStatus::Completed: {
        boolean shown = false;
        const HRESULT hr = session.printUiOperation->GetResults(&shown);
        if (FAILED(hr)) {
          state.RecordFailure(hr);
          state.SetStatus(PrintStatus::Failed);
        } else if (!shown) {
          state.SetStatus(PrintStatus::Cancelled);
        }
        break;
      }
      case AsyncStatus::Canceled:
        state.SetStatus(PrintStatus::Cancelled);
        break;
      case AsyncStatus::Error: {
        HRESULT code = S_OK;
        if (SUCCEEDED(info->get_ErrorCode(&code)) && FAILED(code)) state.RecordFailure(code);
        state.SetStatus(PrintStatus::Failed);
        break;
      }
      default:
        break;
    }
  }
  values = state.Snapshot();
}

void TeardownSession(PrintSession* session) noexcept {
  if (!session) return;
  if (session->taskRequestedRegistered && session->printManager)
    session->printManager->remove_PrintTaskRequested(session->taskRequestedToken);
  if (session->documentSource) session->documentSource->Close();
  session->printManager.Reset();
  // Neither cancelled nor closed: the dialog stays as the user left it.
  session->printUiOperation.Reset();
  session->documentSource.Reset();
  session->taskState.reset();
  if (session->runtimeInitialized) RoUninitialize();
  session->state.reset();
  delete session;
}
