#include "session/print_session.h"

#include <new>
#include <vector>

#include "base/activation_factory.h"
#include "base/failure.h"
#include "base/section_lock.h"
#include "base/trace_log.h"
#include "base/wide_text.h"
#include "dialog/custom_options.h"
#include "dialog/print_task_handlers.h"
#include "dialog/scaling_options.h"
#include "document/raster_pipe.h"
#include "options/custom_option.h"
#include "platform/com/roapi.h"
#include "platform/win32/win32.h"
#include "session/deferred_ui_work.h"

namespace {

// A thread that already runs a multi-threaded apartment is used as it is.
void InitializeRuntime(PrintSession& session) {
  const HRESULT init = RoInitialize(RO_INIT_SINGLETHREADED);
  if (SUCCEEDED(init)) {
    session.runtimeInitialized = true;
  } else if (init != RPC_E_CHANGED_MODE) {
    throw Failure{init};
  }
}

// The document source with the host's page list and, when both ends are given, the
// raster pipe; with one handle only the pages are plain files.
void CreateDocumentSource(PrintSession& session, const char16_t* const* pagePrefixes, const double* pageWidths,
                          const double* pageHeights, uint32_t pageCount, int32_t fitByDefault,
                          HANDLE rendererReadPipe, HANDLE rendererWritePipe) {
  session.documentSource = qp::Make<DocumentSource>();
  if (!session.documentSource) throw Failure{E_OUTOFMEMORY};
  ThrowIfFailed(session.documentSource->Initialize(pagePrefixes, pageWidths, pageHeights, pageCount,
                                                   fitByDefault != 0, session.state));
  if (rendererReadPipe && rendererWritePipe) {
    auto pipe = std::make_shared<RasterPipe>();
    pipe->Open(rendererReadPipe, rendererWritePipe);
    session.documentSource->SetRasterPipe(pipe);
  }
}

// Copies of the 13 labels, in index order; false at the first null one.
bool CopyOptionLabels(const char16_t* const* optionLabels, std::vector<WideString>& copies) {
  copies.reserve(OptionLabel::Count);
  for (uint32_t i = 0; i < OptionLabel::Count; ++i) {
    if (!optionLabels[i]) return false;
    copies.emplace_back(optionLabels[i]);
  }
  return true;
}

// Any byte of the library's image: what the loader is asked about.
constexpr char kLibraryAnchor = 0;

// Once the print system holds one of the library's objects it may call or release it
// whenever it likes, also after the host has closed the session and freed the library:
// on Windows the dialog's side lives in another process and lets go of our handlers
// when it chooses. A reference per object would have to be dropped by code inside the
// image it keeps mapped, so the library stays loaded until the process ends instead,
// from before its first object is handed over. Pinning again is harmless.
void KeepLibraryLoaded() {
  HMODULE library = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<LPCWSTR>(&kLibraryAnchor), &library)) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    throw Failure{FAILED(hr) ? hr : E_FAIL};
  }
}

void RegisterForTaskRequests(PrintSession& session, TaskRequestContext context) {
  qp::ComPtr<PrintTaskRequestedHandler> handler = MakePrintTaskRequestedHandler(std::move(context));
  if (!handler) throw Failure{E_OUTOFMEMORY};
  ThrowIfFailed(session.printManager->add_PrintTaskRequested(handler.Get(), &session.taskRequestedToken));
  session.taskRequestedRegistered = true;
}

// Until a print task exists the dialog operation is the only source of an outcome.
// Once one exists its completion decides, unless the dialog ended without taking it
// (false: the print system ignored a request answered after its deadline): then no
// completion comes and the session would stay pending for ever.
void TakeOutcomeFromDialog(PrintSession& session, bool taskExists) {
  State& state = *session.state;
  qp::ComPtr<IAsyncInfo> info;
  AsyncStatus status = AsyncStatus::Started;
  if (!session.printUiOperation || FAILED(session.printUiOperation.As(&info)) || FAILED(info->get_Status(&status)))
    return;
  if (taskExists) {
    boolean shown = true;
    if (status == AsyncStatus::Completed && SUCCEEDED(session.printUiOperation->GetResults(&shown)) && !shown &&
        state.status.load() == static_cast<int32_t>(PrintStatus::Pending))
      state.SetStatus(PrintStatus::Cancelled);
    return;
  }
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

}  // namespace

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
    InitializeRuntime(*s);
    CreateDocumentSource(*s, pagePrefixes, pageWidths, pageHeights, pageCount, fitByDefault, rendererReadPipe,
                         rendererWritePipe);
    s->state->SetPhase(Phase::DocumentReady);

    qp::ComPtr<IPrintManagerInterop> interop =
        GetActivationFactory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
    ThrowIfFailed(interop->GetForWindow(ownerWindow, IID_PPV_ARGS(&s->printManager)));
    s->state->SetPhase(Phase::PrintManagerReady);

    TaskRequestContext context;
    context.documentTitle = documentTitle;
    if (!CopyOptionLabels(optionLabels, context.presets.optionLabels)) {
      TeardownSession(s);
      return E_INVALIDARG;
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
    // Before the first object of ours reaches the print system. A failing pin fails the
    // start with nothing handed over: nothing is left to call into a freed library.
    KeepLibraryLoaded();
    RegisterForTaskRequests(*s, std::move(context));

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
  TakeOutcomeFromDialog(session, taskExists);
  values = session.state->Snapshot();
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
