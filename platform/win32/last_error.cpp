#include "platform/win32/last_error.h"

#include <cerrno>

#include "platform/com/fault.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;

constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorDiskFull = 112;
constexpr DWORD kErrorDirNotEmpty = 145;
}  // namespace

extern "C" DWORD WINAPI GetLastError() { return t_lastError; }
extern "C" void WINAPI SetLastError(DWORD error) { t_lastError = error; }

namespace qp::win32 {

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    default: return kErrorGenFailure;
  }
}

void SetLastErrorFromErrno(int error) { SetLastError(ErrorFromErrno(error)); }

bool FaultFails(const char* operation, const char16_t* argument) {
  HRESULT hr = qp::fault::Check(operation, argument);
  if (hr == S_OK) return false;
  uint32_t u = uint32_t(hr);
  SetLastError((u & 0xFFFF0000u) == 0x80070000u ? (u & 0xFFFFu) : u);
  return true;
}

}  // namespace qp::win32
