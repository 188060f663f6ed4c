// The four exported functions: the library's whole outside surface. None lets an
// exception reach the host.
// The library's own build: the header declares the functions exported, not imported.
#define QP_BUILDING_QUORBEL_PRINT
#include "base/wide_text.h"
#include "include/quorbel_print.h"
#include "session/print_session.h"

extern "C" {

QP_EXPORT HRESULT QP_StartPrintV3(HWND ownerWindow, const WCHAR* documentTitle, const WCHAR* const* pagePrefixes,
                                  const double* pageWidths, const double* pageHeights, uint32_t pageCount,
                                  const uint32_t* selectedPages, uint32_t selectedPageCount, int32_t fitByDefault,
                                  int32_t orientation, int32_t copies, double paperWidthMm, double paperHeightMm,
                                  const WCHAR* const* optionLabels, HANDLE rendererReadPipe,
                                  HANDLE rendererWritePipe, PrintSession** session) {
  try {
    return StartPrintSession(ownerWindow, AsU16cstr(documentTitle), AsU16cstrs(pagePrefixes), pageWidths,
                             pageHeights, pageCount, selectedPages, selectedPageCount, fitByDefault, orientation,
                             copies, paperWidthMm, paperHeightMm, AsU16cstrs(optionLabels), rendererReadPipe,
                             rendererWritePipe, session);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

QP_EXPORT HRESULT QP_PollPrint(PrintSession* session, int32_t* status, int32_t* firstFailure, int32_t* previewPages,
                               int32_t* documentPages) {
  if (!session || !status || !firstFailure || !previewPages || !documentPages) return E_POINTER;
  State::Values values{};
  try {
    PollPrintSession(*session, values);
  } catch (...) {
    // The poll itself never fails; report what the record holds.
    try {
      values = session->state->Snapshot();
    } catch (...) {
    }
  }
  *status = values.status;
  *firstFailure = values.firstFailure;
  *previewPages = values.previewPages;
  *documentPages = values.documentPages;
  return S_OK;
}

QP_EXPORT int32_t QP_GetPrintPhase(PrintSession* session) {
  if (!session) return 0;
  std::shared_ptr<State> state = session->state;
  return state ? state->ReportedPhase() : 0;
}

QP_EXPORT void QP_ClosePrint(PrintSession* session) {
  try {
    TeardownSession(session);
  } catch (...) {
  }
}
}
