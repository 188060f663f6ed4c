// The four exported functions. Until the print session is built they only check
// their pointers.
#include "include/quorbel_print.h"

extern "C" {

QP_EXPORT HRESULT QP_StartPrintV3(HWND, const WCHAR*, const WCHAR* const*, const double*, const double*, uint32_t,
                                  const uint32_t*, uint32_t, int32_t, int32_t, int32_t, double, double,
                                  const WCHAR* const*, HANDLE, HANDLE, PrintSession** session) {
  if (!session) return E_POINTER;
  *session = nullptr;
  return E_NOTIMPL;
}

QP_EXPORT HRESULT QP_PollPrint(PrintSession* session, int32_t* status, int32_t* firstFailure, int32_t* previewPages,
                               int32_t* documentPages) {
  if (!session || !status || !firstFailure || !previewPages || !documentPages) return E_POINTER;
  return E_NOTIMPL;
}

QP_EXPORT int32_t QP_GetPrintPhase(PrintSession* session) { return 0; }

QP_EXPORT void QP_ClosePrint(PrintSession* session) {}
}
