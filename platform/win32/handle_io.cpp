// ReadFile, WriteFile and CloseHandle on the handle table's descriptors.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/handle_table.h"
#include "platform/win32/last_error.h"

namespace qp::win32 {
namespace {

// Writes to a pipe whose reader is gone with SIGPIPE held back for this thread, so
// the host process is never killed; the failure is reported as Windows reports it.
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t size) {
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  sigset_t pending;
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE);

  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  int error = errno;

  if (n < 0 && error == EPIPE && !wasPending) {
    // Take back the SIGPIPE this write raised; one that was pending before stays.
    struct timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

}  // namespace
}  // namespace qp::win32

using namespace qp::win32;

extern "C" {

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, DWORD* numberOfBytesWritten,
                      LPOVERLAPPED overlapped) {
  if (numberOfBytesWritten) *numberOfBytesWritten = 0;
  auto object = FindHandle(file);
  if (!object) return FALSE;
  if (overlapped || (!buffer && numberOfBytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("WriteFile")) return FALSE;
  const char* data = static_cast<const char*>(buffer);
  DWORD done = 0;
  if (object->kind == HandleObject::Kind::Pipe) {
    while (done < numberOfBytesToWrite) {
      ssize_t n = WriteWithoutSigpipe(object->fd, data + done, numberOfBytesToWrite - done);
      if (n < 0) {
        // The reader went away: "the pipe is being closed".
        SetLastError(errno == EPIPE ? ERROR_NO_DATA : ErrorFromErrno(errno));
        if (numberOfBytesWritten) *numberOfBytesWritten = done;
        return FALSE;
      }
      done += DWORD(n);
    }
  } else if (object->append) {
    // One write() so that concurrent appenders never interleave inside a record.
    ssize_t n;
    do {
      n = ::write(object->fd, data, numberOfBytesToWrite);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    done = DWORD(n);
  } else {
    while (done < numberOfBytesToWrite) {
      ssize_t n = ::write(object->fd, data + done, numberOfBytesToWrite - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
        if (numberOfBytesWritten) *numberOfBytesWritten = done;
        return FALSE;
      }
      done += DWORD(n);
    }
  }
  if (numberOfBytesWritten) *numberOfBytesWritten = done;
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead,
                     LPOVERLAPPED overlapped) {
  if (numberOfBytesRead) *numberOfBytesRead = 0;
  auto object = FindHandle(file);
  if (!object) return FALSE;
  if (overlapped || (!buffer && numberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("ReadFile")) return FALSE;
  if (numberOfBytesToRead == 0) return TRUE;
  char* data = static_cast<char*>(buffer);
  if (object->kind == HandleObject::Kind::Pipe) {
    // One blocking read: whatever the writer has sent, as a Windows pipe read gives.
    ssize_t n;
    do {
      n = ::read(object->fd, data, numberOfBytesToRead);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (n == 0) {
      // Every writer has closed its end.
      SetLastError(ERROR_BROKEN_PIPE);
      return FALSE;
    }
    if (numberOfBytesRead) *numberOfBytesRead = DWORD(n);
    return TRUE;
  }
  // A file read fills the buffer unless the end of the file comes first.
  DWORD done = 0;
  while (done < numberOfBytesToRead) {
    ssize_t n = ::read(object->fd, data + done, numberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastErrorFromErrno(errno);
      if (numberOfBytesRead) *numberOfBytesRead = done;
      return FALSE;
    }
    if (n == 0) break;
    done += DWORD(n);
  }
  if (numberOfBytesRead) *numberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  // Closing the current process's pseudo handle (INVALID_HANDLE_VALUE) does nothing and
  // succeeds, as on Windows.
  if (object == GetCurrentProcess()) return TRUE;
  if (!RemoveHandle(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
