// Files and folders by name: CreateFileW, CreateDirectoryW, GetFileAttributesW and
// DeleteFileW on POSIX calls. CreateFileW honours share modes as Windows does, among
// the opens of every process (share_modes.h): the check comes before a truncation, so
// an open refused with ERROR_SHARING_VIOLATION leaves the file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win32/handle_table.h"
#include "platform/win32/last_error.h"
#include "platform/win32/share_modes.h"
#include "platform/win32/utf.h"

namespace qp::win32 {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Windows tells a missing file in an existing folder from a missing folder.
void SetMissingError(const std::string& path, int error) {
  if (error == ENOENT && !path.empty() && IsDirectory(Parent(path)))
    SetLastError(ERROR_FILE_NOT_FOUND);
  else if (error == ENOENT || error == ENOTDIR)
    SetLastError(ERROR_PATH_NOT_FOUND);
  else
    SetLastErrorFromErrno(error);
}

bool TooLong(const char16_t* path, size_t limit) {
  if (!PathExceeds(path, limit)) return false;
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return true;
}

}  // namespace
}  // namespace qp::win32

using namespace qp::win32;

extern "C" {

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
  if (!pathName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (FaultFails("CreateDirectoryW", pathName) || TooLong(pathName, kMaxFolderPath)) return FALSE;
  std::string path = PosixPath(pathName);
  if (::mkdir(path.c_str(), 0777) == 0) return TRUE;
  int error = errno;
  if (error == EEXIST)
    SetLastError(ERROR_ALREADY_EXISTS);
  else if (error == ENOENT || error == ENOTDIR)
    SetLastError(ERROR_PATH_NOT_FOUND);
  else
    SetLastErrorFromErrno(error);
  return FALSE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (FaultFails("GetFileAttributesW", fileName) || TooLong(fileName, kMaxFilePath)) return INVALID_FILE_ATTRIBUTES;
  std::string path = PosixPath(fileName);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    SetMissingError(path, path.empty() ? ENOENT : errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  // Windows marks every file it creates or writes for archiving, so a file reads back
  // with that attribute, never as FILE_ATTRIBUTE_NORMAL.
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("DeleteFileW", fileName) || TooLong(fileName, kMaxFilePath)) return FALSE;
  std::string path = PosixPath(fileName);
  if (IsDirectory(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) == 0) return TRUE;
  SetMissingError(path, errno);
  return FALSE;
}

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (FaultFails("CreateFileW", fileName) || TooLong(fileName, kMaxFilePath)) return INVALID_HANDLE_VALUE;
  std::string path = PosixPath(fileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  bool read = desiredAccess & GENERIC_READ;
  bool write = desiredAccess & GENERIC_WRITE;
  // Append data as the only write right: Windows puts every write at the end.
  bool append = !write && (desiredAccess & FILE_APPEND_DATA);
  int flags = O_CLOEXEC;
  if (read && (write || append))
    flags |= O_RDWR;
  else if (write || append)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  if (append) flags |= O_APPEND;

  // A truncation waits until the share modes allowed the open.
  bool truncate = false;
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
      flags |= O_CREAT;
      truncate = true;
      break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      truncate = true;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }

  bool existed = false;
  if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) {
    struct stat st;
    existed = ::stat(path.c_str(), &st) == 0;
  }

  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    if (error == EEXIST)
      SetLastError(ERROR_FILE_EXISTS);
    else
      SetMissingError(path, error);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // Windows opens folders only with backup semantics, which nothing here asks for.
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HandleObject::Kind kind = S_ISFIFO(st.st_mode) ? HandleObject::Kind::Pipe : HandleObject::Kind::File;
  std::shared_ptr<ShareClaim> share;
  if (kind == HandleObject::Kind::File) {
    if (DWORD error = ClaimShareAccess(fd, desiredAccess, shareMode, &share); error != ERROR_SUCCESS) {
      ::close(fd);
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      SetLastErrorFromErrno(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  HANDLE handle = AddHandle(fd, kind, append, std::move(share));
  if (!handle) return INVALID_HANDLE_VALUE;
  // The two dispositions that may create report whether the file existed, as Windows does.
  if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // extern "C"
