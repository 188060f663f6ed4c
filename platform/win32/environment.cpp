// GetEnvironmentVariableW and SetEnvironmentVariableW on the process environment.
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/win32/last_error.h"
#include "platform/win32/utf.h"

using namespace qp::win32;

namespace {
// getenv and setenv must not run at the same time; this serialises our own calls.
std::mutex g_environmentLock;
}  // namespace

extern "C" {

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FaultFails("GetEnvironmentVariableW", name)) return 0;
  std::u16string value;
  {
    std::lock_guard guard(g_environmentLock);
    const char* raw = std::getenv(Utf16ToUtf8(name).c_str());
    if (!raw) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    value = Utf8ToUtf16(raw);
  }
  DWORD length = DWORD(value.size());
  if (length == 0) {
    // Set but empty: the result is 0, as for an unset variable, without an error.
    if (buffer && size) buffer[0] = 0;
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  if (!buffer || size < length + 1) return length + 1;  // the size needed, terminator included
  std::char_traits<char16_t>::copy(buffer, value.data(), length);
  buffer[length] = 0;
  return length;
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !*name || std::u16string_view(name).find(u'=') != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("SetEnvironmentVariableW", name)) return FALSE;
  std::string n = Utf16ToUtf8(name);
  std::lock_guard guard(g_environmentLock);
  int rc = value ? ::setenv(n.c_str(), Utf16ToUtf8(value).c_str(), 1) : ::unsetenv(n.c_str());
  if (rc != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
