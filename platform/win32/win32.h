// The Win32 functions the product calls, with their Windows names, arguments and
// results, on POSIX. Paths use '\' as on Windows and are mapped to '/'. Texts are
// UTF-16 (char16_t). Every function sets the thread's last error as Windows does.
#pragma once

#if defined(_WIN32)
#include <windows.h>
// swprintf_s and sprintf_s: the C runtime's bounded formatting.
#include <stdio.h>
#include <wchar.h>
#else
#include <cstdarg>

#include "platform/com/base.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFFu)
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_APPEND_DATA 0x00000004u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

#define INFINITE 0xFFFFFFFFu

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
#define CALLBACK
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
struct POINT {
  LONG x;
  LONG y;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define WM_QUIT 0x0012u
#define WM_APP 0x8000u

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef OVERLAPPED* LPOVERLAPPED;

// A loaded module: on Windows the address its image is mapped at; here the base address
// of the shared object.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// A critical section: recursive, as on Windows.
struct CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

extern "C" {
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, DWORD* numberOfBytesWritten,
                      LPOVERLAPPED overlapped);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead,
                     LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE object);
DWORD WINAPI GetFileAttributesW(LPCWSTR fileName);
BOOL WINAPI DeleteFileW(LPCWSTR fileName);

// Profile (INI) files. Reads accept UTF-8 (with or without BOM) and UTF-16LE with BOM,
// CRLF or LF; a write keeps the file's encoding and line endings and changes only the
// line it concerns. A file created by a write is UTF-8 with CRLF: Windows creates new
// profile files in the system's 8-bit encoding rather than UTF-16, and UTF-8 is that
// encoding here.
DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultValue, LPWSTR returnedString,
                                      DWORD size, LPCWSTR fileName);
UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue, LPCWSTR fileName);
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR value, LPCWSTR fileName);

ULONGLONG WINAPI GetTickCount64();
void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetCurrentThreadId();
HANDLE WINAPI GetCurrentProcess();

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);

BOOL WINAPI CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES pipeAttributes, DWORD size);
BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, HANDLE* targetHandle,
                            DWORD desiredAccess, BOOL inheritHandle, DWORD options);
BOOL WINAPI PeekNamedPipe(HANDLE namedPipe, LPVOID buffer, DWORD bufferSize, DWORD* bytesRead,
                          DWORD* totalBytesAvail, DWORD* bytesLeftThisMessage);

// Modules, found by an address inside them (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS):
// the shared object that holds the address (dladdr). With GET_MODULE_HANDLE_EX_FLAG_PIN
// it stays mapped until the process ends, whatever dlclose is called later
// (RTLD_NODELETE); without either flag it gains a reference, which nothing here drops.
// A module by name, or the process's own (a null name without the address flag), is not
// played: ERROR_CALL_NOT_IMPLEMENTED.
BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);

BOOL WINAPI IsWindow(HWND window);
// The thread that created the window (0 for no window); processId, if given, gets this process.
DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId);

// Messages: each thread has a queue; a message posted to a window waits in the queue of
// the window's thread until that thread takes it (PeekMessageW, GetMessageW) and hands
// it to the window (DispatchMessageW). Only windows the stand-in makes for itself
// receive messages.
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; FALSE for WM_QUIT, -1 for a null message.
BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI TranslateMessage(const MSG* message);
LRESULT WINAPI DispatchMessageW(const MSG* message);
// What a window does with a message it does not handle: nothing, here.
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
}

// Interlocked operations: full barriers, as on Windows. Inline so that the compiler
// (and ThreadSanitizer) sees them as atomics.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAdd(LONG volatile* p, LONG v) { return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
template <class T>
inline T* InterlockedExchangePointer(T* volatile* p, T* v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
template <class T>
inline T* InterlockedCompareExchangePointer(T* volatile* p, T* exchange, T* comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// The C runtime's bounded wide formatting (swprintf_s), for UTF-16 texts. Supports the
// conversions %u %d %i %x %X %I64u %llu %lld %ls %s (a wide text either way) %c %f %e
// %g %% with flags, width and precision. Returns the number of characters written
// without the terminator, or -1 (with buffer[0] set to 0) when the result does not fit
// in size characters including the terminator.
int swprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, ...);
int vswprintf_s(WCHAR* buffer, size_t size, const WCHAR* format, va_list args);
// The same for 8-bit texts (sprintf_s); %s is an 8-bit text here.
int sprintf_s(char* buffer, size_t size, const char* format, ...);
#endif
