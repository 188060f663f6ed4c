// The stand-in's Win32 tests pass char16_t texts, the stand-in's WCHAR. Built for
// Windows, where WCHAR is wchar_t, the same tests run against the real functions through
// these overloads of the text functions they call. They live in the including file's unnamed namespace, so inside it
// they hide the SDK's declarations and nullptr arguments stay unambiguous.
#pragma once

#if defined(_WIN32)
#include <windows.h>

namespace {

inline const WCHAR* AsWide(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
inline WCHAR* AsWide(char16_t* text) { return reinterpret_cast<WCHAR*>(text); }

inline DWORD GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, DWORD size) {
  return ::GetEnvironmentVariableW(AsWide(name), AsWide(buffer), size);
}
inline BOOL SetEnvironmentVariableW(const char16_t* name, const char16_t* value) {
  return ::SetEnvironmentVariableW(AsWide(name), AsWide(value));
}
inline HANDLE CreateFileW(const char16_t* fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile) {
  return ::CreateFileW(AsWide(fileName), desiredAccess, shareMode, securityAttributes, creationDisposition,
                       flagsAndAttributes, templateFile);
}
inline BOOL CreateDirectoryW(const char16_t* pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
  return ::CreateDirectoryW(AsWide(pathName), securityAttributes);
}
inline DWORD GetFileAttributesW(const char16_t* fileName) { return ::GetFileAttributesW(AsWide(fileName)); }
inline BOOL DeleteFileW(const char16_t* fileName) { return ::DeleteFileW(AsWide(fileName)); }
inline DWORD GetPrivateProfileStringW(const char16_t* appName, const char16_t* keyName, const char16_t* defaultValue,
                                      char16_t* returnedString, DWORD size, const char16_t* fileName) {
  return ::GetPrivateProfileStringW(AsWide(appName), AsWide(keyName), AsWide(defaultValue), AsWide(returnedString),
                                    size, AsWide(fileName));
}
inline UINT GetPrivateProfileIntW(const char16_t* appName, const char16_t* keyName, INT defaultValue,
                                  const char16_t* fileName) {
  return ::GetPrivateProfileIntW(AsWide(appName), AsWide(keyName), defaultValue, AsWide(fileName));
}
inline BOOL WritePrivateProfileStringW(const char16_t* appName, const char16_t* keyName, const char16_t* value,
                                       const char16_t* fileName) {
  return ::WritePrivateProfileStringW(AsWide(appName), AsWide(keyName), AsWide(value), AsWide(fileName));
}

}  // namespace
#endif
