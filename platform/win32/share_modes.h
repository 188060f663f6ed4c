// Stand-in internal: Windows' share modes between the opens of one file, honoured
// among the handles of this process and of every other process on the machine.
//
// An open that asks for read, write or delete access (read: FILE_READ_DATA or
// FILE_EXECUTE; write: FILE_WRITE_DATA or FILE_APPEND_DATA; delete: DELETE; the generic
// rights as they map to these) fails with ERROR_SHARING_VIOLATION when an open of the
// file that is still there does not share an access it asks for, or has an access it
// does not share; otherwise it is recorded until its last handle closes. An open that
// asks for none of the three is neither checked nor recorded, as on Windows.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/win32.h"

namespace qp::win32 {

// One open's claim on its file: given back when the last handle holding it goes.
class ShareClaim {
 public:
  explicit ShareClaim(int lockFd) : lockFd_(lockFd) {}
  ~ShareClaim();
  ShareClaim(const ShareClaim&) = delete;
  ShareClaim& operator=(const ShareClaim&) = delete;

 private:
  const int lockFd_;
};

// Checks the open of fd (the file at path) with desiredAccess and shareMode against
// the file's other opens and records it. ERROR_SUCCESS with *claim set (null for an open
// that claims nothing), or ERROR_SHARING_VIOLATION.
DWORD ClaimShareAccess(int fd, DWORD desiredAccess, DWORD shareMode, std::shared_ptr<ShareClaim>* claim);

}  // namespace qp::win32
