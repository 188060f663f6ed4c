// Basic Windows types, HRESULTs and GUIDs as the product sees them.
#pragma once

#if defined(_WIN32)
#include <windows.h>

// Windows Runtime errors that mingw-w64's winerror.h lacks (winerror.h of the SDK).
#ifndef E_BOUNDS
#define E_BOUNDS ((HRESULT)0x8000000BL)
#endif
#ifndef E_CHANGED_STATE
#define E_CHANGED_STATE ((HRESULT)0x8000000CL)
#endif
#ifndef E_ILLEGAL_METHOD_CALL
#define E_ILLEGAL_METHOD_CALL ((HRESULT)0x8000000EL)
#endif
#define QP_HR(x) ((HRESULT)(x))
#else
// Texts are UTF-16 code units on every platform. wchar_t has 32 bits here, so the
// stand-in's wide character is char16_t.
#include <cstddef>
#include <cstdint>
#include <cstring>

typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef uint64_t ULONGLONG;
typedef uint16_t USHORT;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef uint8_t BYTE;
typedef float FLOAT;
typedef double DOUBLE;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef char CHAR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef size_t SIZE_T;

struct HWND__;
typedef HWND__* HWND;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define STDMETHODCALLTYPE
#define WINAPI

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define QP_HR(x) ((HRESULT)(uint32_t)(x))
#define S_OK QP_HR(0x00000000)
#define S_FALSE QP_HR(0x00000001)
#define E_NOTIMPL QP_HR(0x80004001)
#define E_NOINTERFACE QP_HR(0x80004002)
#define E_POINTER QP_HR(0x80004003)
#define E_ABORT QP_HR(0x80004004)
#define E_FAIL QP_HR(0x80004005)
#define E_UNEXPECTED QP_HR(0x8000FFFF)
#define E_BOUNDS QP_HR(0x8000000B)
#define E_CHANGED_STATE QP_HR(0x8000000C)
#define E_ILLEGAL_METHOD_CALL QP_HR(0x8000000E)
#define E_ACCESSDENIED QP_HR(0x80070005)
#define E_HANDLE QP_HR(0x80070006)
#define E_OUTOFMEMORY QP_HR(0x8007000E)
#define E_INVALIDARG QP_HR(0x80070057)
#define RPC_E_CHANGED_MODE QP_HR(0x80010106)
#define RPC_E_DISCONNECTED QP_HR(0x80010108)
#define RPC_E_WRONG_THREAD QP_HR(0x8001010E)
#define RPC_E_TIMEOUT QP_HR(0x8001011F)
#define CLASS_E_NOAGGREGATION QP_HR(0x80040110)
#define REGDB_E_CLASSNOTREG QP_HR(0x80040154)
#define CO_E_NOTINITIALIZED QP_HR(0x800401F0)

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_CALL_NOT_IMPLEMENTED 120u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PRINT_CANCELLED 63u
#define ERROR_BROKEN_PIPE 109u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_NO_DATA 232u
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_TIMEOUT 1460u

inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD x) {
  return (HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)(((x)&0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

// Declares the interface identifier of an interface struct. Usage inside the struct:
//   QP_IID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
#define QP_IID(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  static constexpr GUID IID_value{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};

namespace qp {
// Specialised by QP_DEFINE_UUID (platform/com/uuid.h) for interfaces declared once for
// both builds; an interface declared with QP_IID carries its identifier itself.
template <class T>
struct Uuid;

template <class T, class = void>
struct HasUuid {
  static constexpr bool value = false;
};
template <class T>
struct HasUuid<T, decltype(void(Uuid<T>::value))> {
  static constexpr bool value = true;
};

template <class T>
constexpr const GUID& UuidOf() {
  if constexpr (HasUuid<T>::value)
    return Uuid<T>::value;
  else
    return T::IID_value;
}
}  // namespace qp

// __uuidof(Interface): the interface identifier of an interface type.
#define __uuidof(T) (::qp::UuidOf<T>())
#endif
