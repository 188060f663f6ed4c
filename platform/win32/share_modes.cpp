#include "platform/win32/share_modes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qp::win32 {
namespace {

// The rights that count as each access, the generic ones as Windows maps them for files.
constexpr DWORD kGenericExecute = 0x20000000u, kGenericAll = 0x10000000u;
constexpr DWORD kReadRights = 0x0001u /* FILE_READ_DATA */ | 0x0020u /* FILE_EXECUTE */ | GENERIC_READ |
                              kGenericExecute | kGenericAll;
constexpr DWORD kWriteRights = 0x0002u /* FILE_WRITE_DATA */ | FILE_APPEND_DATA | GENERIC_WRITE | kGenericAll;
constexpr DWORD kDeleteRights = 0x00010000u /* DELETE */ | kGenericAll;

// Each open that claims something holds, on a descriptor of its own, a shared
// open-description lock (fcntl's F_OFD_* locks, which belong to the descriptor rather
// than the process, so two handles of one process see each other as two processes do)
// on one byte per access it has and per access it does not share, far beyond any data.
// Another open finds them with F_OFD_GETLK. The check and the claim happen under an
// exclusive flock of the same descriptor, so that two opens cannot both check and then
// both claim.
constexpr off_t kMarkers = off_t(1) << 62;
enum Marker { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };

// A lock of the given type on the marker's byte.
struct flock MarkerLock(short type, Marker marker) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkers + marker;
  lock.l_len = 1;
  return lock;
}

bool HeldElsewhere(int fd, Marker marker) {
  struct flock lock = MarkerLock(F_WRLCK, marker);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool Hold(int fd, Marker marker) {
  struct flock lock = MarkerLock(F_RDLCK, marker);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

ShareClaim::~ShareClaim() { ::close(lockFd_); }

DWORD ClaimShareAccess(int fd, DWORD desiredAccess, DWORD shareMode, std::shared_ptr<ShareClaim>* claim) {
  claim->reset();
  const bool access[3] = {(desiredAccess & kReadRights) != 0, (desiredAccess & kWriteRights) != 0,
                          (desiredAccess & kDeleteRights) != 0};
  if (!access[0] && !access[1] && !access[2]) return ERROR_SUCCESS;
  const bool shares[3] = {(shareMode & FILE_SHARE_READ) != 0, (shareMode & FILE_SHARE_WRITE) != 0,
                          (shareMode & FILE_SHARE_DELETE) != 0};

  // A descriptor of its own, readable whatever the handle's access, so that it can
  // hold shared locks. A file that cannot be read is left unguarded.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int lockFd;
  do {
    lockFd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  } while (lockFd < 0 && errno == EINTR);
  if (lockFd < 0) return ERROR_SUCCESS;
  std::shared_ptr<ShareClaim> owned;
  try {
    owned = std::make_shared<ShareClaim>(lockFd);
  } catch (...) {
    ::close(lockFd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }

  while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  DWORD result = ERROR_SUCCESS;
  for (int a = 0; a < 3 && result == ERROR_SUCCESS; ++a) {
    // An access asked for that another open does not share; an access another open has
    // that this one does not share.
    if (access[a] && HeldElsewhere(lockFd, Marker(kDeniesRead + a))) result = ERROR_SHARING_VIOLATION;
    if (!shares[a] && HeldElsewhere(lockFd, Marker(kHasRead + a))) result = ERROR_SHARING_VIOLATION;
  }
  for (int a = 0; a < 3 && result == ERROR_SUCCESS; ++a) {
    if (access[a] && !Hold(lockFd, Marker(kHasRead + a))) result = ERROR_NOT_ENOUGH_MEMORY;
    if (!shares[a] && !Hold(lockFd, Marker(kDeniesRead + a))) result = ERROR_NOT_ENOUGH_MEMORY;
  }
  ::flock(lockFd, LOCK_UN);
  if (result == ERROR_SUCCESS) *claim = std::move(owned);
  return result;
}

}  // namespace qp::win32
