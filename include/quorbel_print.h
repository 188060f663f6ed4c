/* quorbel_print: print preview bridge. A host document viewer calls these four
   functions to print its document through the system print dialog with a live preview.
   doc/host-guide.md, beside this folder in the release package, describes every
   argument, result and the renderer protocol.
   Plain C99 and C++; a host sees the functions as imported from quorbel_print.dll.
   The header stands alone: it needs nothing but <windows.h> and <stdint.h>. */
#ifndef QUORBEL_PRINT_H
#define QUORBEL_PRINT_H

#include <stdint.h>

/* The version of the library this header declares, also in quorbel_print.dll's version
   resource (its FILEVERSION is QP_VERSION_MAJOR,QP_VERSION_MINOR,QP_VERSION_PATCH,0).
   QP_VERSION is one number for comparisons: major * 10000 + minor * 100 + patch, so
   1.2.3 is 10203; minor and patch stay below 100. */
#define QP_VERSION_MAJOR 1
#define QP_VERSION_MINOR 0
#define QP_VERSION_PATCH 0
#define QP_VERSION (QP_VERSION_MAJOR * 10000 + QP_VERSION_MINOR * 100 + QP_VERSION_PATCH)

#if defined(_WIN32)
#include <windows.h>
#else
/* Outside Windows (an editor or analyser, the library's own build on its Linux stand-in):
   the four Windows types the declarations use, as Windows defines them. WCHAR is a UTF-16
   code unit. */
typedef int32_t HRESULT;
#if defined(__cplusplus)
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif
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
#elif defined(__GNUC__)
#define QP_EXPORT __attribute__((visibility("default")))
#else
#define QP_EXPORT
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

/* The four functions' types, for a host that finds them at run time (the cast through
   void (*)(void) keeps compilers from warning about FARPROC's type):
     QP_StartPrintV3_fn start =
         (QP_StartPrintV3_fn)(void (*)(void))GetProcAddress(library, "QP_StartPrintV3"); */
typedef HRESULT (*QP_StartPrintV3_fn)(HWND ownerWindow, const WCHAR* documentTitle, const WCHAR* const* pagePrefixes,
                                      const double* pageWidths, const double* pageHeights, uint32_t pageCount,
                                      const uint32_t* selectedPages, uint32_t selectedPageCount,
                                      int32_t fitByDefault, int32_t orientation, int32_t copies,
                                      double paperWidthMm, double paperHeightMm, const WCHAR* const* optionLabels,
                                      HANDLE rendererReadPipe, HANDLE rendererWritePipe, PrintSession** session);
typedef HRESULT (*QP_PollPrint_fn)(PrintSession* session, int32_t* status, int32_t* firstFailure,
                                   int32_t* previewPages, int32_t* documentPages);
typedef int32_t (*QP_GetPrintPhase_fn)(PrintSession* session);
typedef void (*QP_ClosePrint_fn)(PrintSession* session);

#ifdef __cplusplus
}
#endif

#endif /* QUORBEL_PRINT_H */
