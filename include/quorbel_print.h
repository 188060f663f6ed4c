/* quorbel_print: print preview bridge. A host document viewer calls these four
   functions to print its document through the system print dialog with a live preview.
   docs/host-guide.md describes every argument, result and the renderer protocol.
   Plain C99 and C++; a host sees the functions as imported from quorbel_print.dll. */
#ifndef QUORBEL_PRINT_H
#define QUORBEL_PRINT_H

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__cplusplus)
#include "platform/com/base.h"
#else
/* C on the Linux stand-in: its types, spelled for C (WCHAR is a 16-bit code unit). */
typedef int32_t HRESULT;
typedef uint16_t WCHAR;
typedef void* HANDLE;
typedef struct HWND__* HWND;
#endif

/* Only the library's own build defines QP_BUILDING_QUORBEL_PRINT. */
#if defined(_WIN32)
#if defined(QP_BUILDING_QUORBEL_PRINT)
#define QP_EXPORT __declspec(dllexport)
#else
#define QP_EXPORT __declspec(dllimport)
#endif
#else
#define QP_EXPORT __attribute__((visibility("default")))
#endif

/* The session the host holds between QP_StartPrintV3 and QP_ClosePrint; opaque. */
typedef struct PrintSession PrintSession;

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the print dialog for ownerWindow with a live preview of the document. Page
   images come from the host's renderer over the two pipes (both or none). The
   preselected pages are copied; the host need not keep them. On success
   *session receives the session; on failure it is null. */
QP_EXPORT HRESULT QP_StartPrintV3(HWND ownerWindow, const WCHAR* documentTitle, const WCHAR* const* pagePrefixes,
                                  const double* pageWidths, const double* pageHeights, uint32_t pageCount,
                                  const uint32_t* selectedPages, uint32_t selectedPageCount, int32_t fitByDefault,
                                  int32_t orientation, int32_t copies, double paperWidthMm, double paperHeightMm,
                                  const WCHAR* const* optionLabels, HANDLE rendererReadPipe,
                                  HANDLE rendererWritePipe, PrintSession** session);

/* Runs the work that must happen on the host's thread, then reports the status
   (0 pending, 1 submitted, 2 cancelled, 3 failed), the first failure and the two page
   counters. */
QP_EXPORT HRESULT QP_PollPrint(PrintSession* session, int32_t* status, int32_t* firstFailure, int32_t* previewPages,
                               int32_t* documentPages);

/* How far the session got: the phase of the first failure, else the current phase. */
QP_EXPORT int32_t QP_GetPrintPhase(PrintSession* session);

/* Ends the session; the pointer is invalid afterwards. */
QP_EXPORT void QP_ClosePrint(PrintSession* session);

#ifdef __cplusplus
}
#endif

#endif /* QUORBEL_PRINT_H */
