// Where Wine is known to differ from Windows, a test skips the rest of its checks under
// Wine (whose ntdll exports wine_get_version) and keeps them on Windows and the stand-in.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

inline bool RunningOnWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
inline bool RunningOnWine() { return false; }
#endif

#define QP_SKIP_ON_WINE(why) \
  if (RunningOnWine()) GTEST_SKIP() << "Wine differs from Windows here: " why
