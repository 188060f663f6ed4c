// Stand-in internal: the process's kernel-object handles. A HANDLE is a small opaque
// token, never a raw file descriptor, so a stale or made-up handle is recognised and
// refused instead of touching some unrelated descriptor.
#pragma once

#include <memory>

#include "platform/win32/share_modes.h"
#include "platform/win32/win32.h"

namespace qp::win32 {

struct HandleObject {
  enum class Kind { File, Pipe };
  HandleObject(int fd, Kind kind, bool append, std::shared_ptr<ShareClaim> share)
      : fd(fd), kind(kind), append(append), share(std::move(share)) {}
  ~HandleObject();  // closes fd once the last user lets go
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  const int fd;
  const Kind kind;
  const bool append;  // opened with FILE_APPEND_DATA only: every write lands at the end
  // A file's share claim, shared with the handle's duplicates: the open's access and
  // share mode hold until the last of them closes.
  const std::shared_ptr<ShareClaim> share;
};

// Takes ownership of fd. Returns the new handle, or null when memory runs out (fd is
// then closed).
HANDLE AddHandle(int fd, HandleObject::Kind kind, bool append, std::shared_ptr<ShareClaim> share = nullptr);
// The object behind a handle, kept alive while the caller uses it even if another
// thread closes the handle meanwhile. Null (and ERROR_INVALID_HANDLE set) for an
// unknown handle.
std::shared_ptr<HandleObject> FindHandle(HANDLE handle);
// Forgets a handle; false for an unknown one.
bool RemoveHandle(HANDLE handle);

}  // namespace qp::win32
