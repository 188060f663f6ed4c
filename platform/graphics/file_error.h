// Stand-in internal: the errno of a failed file operation as the Windows file functions
// report it, for the print job's file and the image decoder's reads alike.
#pragma once

#include <cerrno>

#include "platform/com/base.h"

namespace qp::graphics {

inline constexpr DWORD kErrorTooManyOpenFiles = 4;  // ERROR_TOO_MANY_OPEN_FILES
inline constexpr DWORD kErrorWriteFault = 29;       // ERROR_WRITE_FAULT
inline constexpr DWORD kErrorDiskFull = 112;        // ERROR_DISK_FULL
// ERROR_CANT_ACCESS_FILE: the path names something that is not a file to read (a
// FIFO, a socket, a device).
inline constexpr DWORD kErrorCantAccessFile = 1920;

// `otherwise` for an error Windows has no closer code for (EIO among them): the
// operation's own failure, a write fault or a stream read error.
inline HRESULT FileError(int error, HRESULT otherwise) {
  switch (error) {
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT: return HRESULT_FROM_WIN32(kErrorDiskFull);
    case EMFILE: return HRESULT_FROM_WIN32(kErrorTooManyOpenFiles);
    case ENOMEM: return E_OUTOFMEMORY;
  }
  return otherwise;
}

}  // namespace qp::graphics
