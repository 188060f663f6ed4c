// quorbel_print: print preview bridge. A host document viewer calls these four
// functions to print its document through the system print dialog with a live preview.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/com/base.h"
#endif

#if defined(_WIN32)
#define QP_EXPORT __declspec(dllexport)
#else
#define QP_EXPORT __attribute__((visibility("default")))
#endif

// The session the host holds between QP_StartPrintV3 and QP_ClosePrint; opaque.
struct PrintSession;

extern "C" {

// Opens the print dialog for ownerWindow with a live preview of the document. Page
// images come from the host's renderer over the two pipes (both or none). The
// preselected pages are copied; the host need not keep them. On success
// *session receives the session; on failure it is null.
QP_EXPORT HRESULT QP_StartPrintV3(HWND ownerWindow, const WCHAR* documentTitle, const WCHAR* const* pagePrefixes,
                                  const double* pageWidths, const double* pageHeights, uint32_t pageCount,
                                  const uint32_t* selectedPages, uint32_t selectedPageCount, int32_t fitByDefault,
                                  int32_t orientation, int32_t copies, double paperWidthMm, double paperHeightMm,
                                  const WCHAR* const* optionLabels, HANDLE rendererReadPipe,
                                  HANDLE rendererWritePipe, PrintSession** session);

// Runs the work that must happen on the host's thread, then reports the status
// (0 pending, 1 submitted, 2 cancelled, 3 failed), the first failure and the two page
// counters.
QP_EXPORT HRESULT QP_PollPrint(PrintSession* session, int32_t* status, int32_t* firstFailure, int32_t* previewPages,
                               int32_t* documentPages);

// How far the session got: the phase of the first failure, else the current phase.
QP_EXPORT int32_t QP_GetPrintPhase(PrintSession* session);

// Ends the session; the pointer is invalid afterwards.
QP_EXPORT void QP_ClosePrint(PrintSession* session);
}
