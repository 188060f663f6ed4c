// PrintSession: what QP_StartPrintV3 builds and QP_ClosePrint tears down.
#pragma once

#include <cstdint>
#include <memory>

#include "base/state.h"
#include "base/winrt_names.h"
#include "dialog/task_state.h"
#include "document/document_source.h"
#include "include/quorbel_print.h"
#include "platform/com/comptr.h"

struct PrintSession {
  std::shared_ptr<State> state;
  qp::ComPtr<DocumentSource> documentSource;
  qp::ComPtr<ABI::Windows::Graphics::Printing::IPrintManager> printManager;
  std::shared_ptr<TaskState> taskState;
  qp::ComPtr<ABI::Windows::Foundation::IAsyncOperation<bool>> printUiOperation;
  EventRegistrationToken taskRequestedToken{};
  bool taskRequestedRegistered = false;
  bool runtimeInitialized = false;
};

// The bodies of the exports, after their pointer checks. Neither lets an exception
// escape.
HRESULT StartPrintSession(HWND ownerWindow, const char16_t* documentTitle, const char16_t* const* pagePrefixes,
                          const double* pageWidths, const double* pageHeights, uint32_t pageCount,
                          const uint32_t* selectedPages, uint32_t selectedPageCount, int32_t fitByDefault,
                          int32_t orientation, int32_t copies, double paperWidthMm, double paperHeightMm,
                          const char16_t* const* optionLabels, HANDLE rendererReadPipe, HANDLE rendererWritePipe,
                          PrintSession** session);
// Runs the deferred work and takes the outcome from the dialog operation while no
// print task exists; then reports State.
void PollPrintSession(PrintSession& session, State::Values& values);
// Unregisters, closes the document source, releases everything, undoes the runtime
// initialisation and frees the session.
void TeardownSession(PrintSession* session) noexcept;
