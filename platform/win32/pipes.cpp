// Anonymous pipes: CreatePipe on pipe2, DuplicateHandle on dup, PeekNamedPipe on
// FIONREAD and poll.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/handle_table.h"
#include "platform/win32/last_error.h"

using namespace qp::win32;

namespace {
constexpr DWORD kErrorInvalidFunction = 1;
}

extern "C" {

// The pseudo handle for the calling process, as on Windows (the value of
// INVALID_HANDLE_VALUE, never a table entry).
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(intptr_t(-1)); }

// The buffer is the size hint, 4096 bytes when it is 0, as on Windows: a write that does
// not fit waits for the reader. Linux gives at least a page and rounds up to a power of
// two; a refused hint keeps the kernel's buffer, the hint being only a suggestion.
BOOL WINAPI CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES pipeAttributes, DWORD size) {
  if (!readPipe || !writePipe) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *readPipe = nullptr;
  *writePipe = nullptr;
  if (FaultFails("CreatePipe")) return FALSE;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  constexpr DWORD kDefaultBuffer = 4096, kLargestBuffer = 1u << 20;
  ::fcntl(fds[1], F_SETPIPE_SZ, int(size == 0 ? kDefaultBuffer : std::min(size, kLargestBuffer)));
  HANDLE r = AddHandle(fds[0], HandleObject::Kind::Pipe, false);
  if (!r) {
    ::close(fds[1]);
    return FALSE;
  }
  HANDLE w = AddHandle(fds[1], HandleObject::Kind::Pipe, false);
  if (!w) {
    RemoveHandle(r);
    return FALSE;
  }
  *readPipe = r;
  *writePipe = w;
  return TRUE;
}

// Only the calling process exists here, named by GetCurrentProcess() on both sides.
// A descriptor cannot lose rights, so the new handle always has the same access.
BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, HANDLE* targetHandle,
                            DWORD desiredAccess, BOOL inheritHandle, DWORD options) {
  if (targetHandle) *targetHandle = nullptr;
  if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (FaultFails("DuplicateHandle")) return FALSE;
  auto object = FindHandle(sourceHandle);
  if (!object) return FALSE;
  BOOL result = TRUE;
  if (targetHandle) {
    int fd = ::fcntl(object->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      SetLastErrorFromErrno(errno);
      result = FALSE;
    } else {
      HANDLE h = AddHandle(fd, object->kind, object->append, object->share);
      if (h)
        *targetHandle = h;
      else
        result = FALSE;
    }
  } else if (!(options & DUPLICATE_CLOSE_SOURCE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    result = FALSE;
  }
  // Windows closes the source even when the duplicate could not be made.
  if (options & DUPLICATE_CLOSE_SOURCE) RemoveHandle(sourceHandle);
  return result;
}

// Reports what can be read without blocking. Looking at the bytes themselves is not
// offered: a pipe cannot be read without consuming it, and callers here ask only for
// the count.
BOOL WINAPI PeekNamedPipe(HANDLE namedPipe, LPVOID buffer, DWORD bufferSize, DWORD* bytesRead,
                          DWORD* totalBytesAvail, DWORD* bytesLeftThisMessage) {
  if (bytesRead) *bytesRead = 0;
  if (totalBytesAvail) *totalBytesAvail = 0;
  if (bytesLeftThisMessage) *bytesLeftThisMessage = 0;
  auto object = FindHandle(namedPipe);
  if (!object) return FALSE;
  if (object->kind != HandleObject::Kind::Pipe) {
    SetLastError(kErrorInvalidFunction);
    return FALSE;
  }
  if (buffer && bufferSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("PeekNamedPipe")) return FALSE;
  // Hang-up first, then the count: a writer that replies and closes between the two
  // steps must still have its reply reported. Broken only when nothing is left, as on
  // Windows.
  struct pollfd p{object->fd, POLLIN | POLLOUT, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  const bool hungUp = n > 0 && (p.revents & (POLLHUP | POLLERR));
  int available = 0;
  if (::ioctl(object->fd, FIONREAD, &available) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (available == 0 && hungUp) {
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
  }
  if (totalBytesAvail) *totalBytesAvail = DWORD(available);
  return TRUE;
}

}  // extern "C"
