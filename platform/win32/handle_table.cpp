#include "platform/win32/handle_table.h"

#include <unistd.h>

#include <mutex>
#include <new>
#include <unordered_map>

namespace qp::win32 {
namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
  // Values grow by four as on Windows and are never reused, so a stale handle stays
  // invalid for the life of the process.
  uintptr_t next = 0x104;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles may be closed during exit
  return *table;
}

}  // namespace

HandleObject::~HandleObject() {
  if (fd >= 0) ::close(fd);
}

HANDLE AddHandle(int fd, HandleObject::Kind kind, bool append, std::shared_ptr<ShareClaim> share) {
  std::shared_ptr<HandleObject> object;
  try {
    object = std::make_shared<HandleObject>(fd, kind, append, std::move(share));
  } catch (...) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  uintptr_t value = t.next;
  t.next += 4;
  try {
    t.objects.emplace(value, std::move(object));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> FindHandle(HANDLE handle) {
  Table& t = TheTable();
  {
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.objects.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> object;  // closed after the lock is let go
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  object = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace qp::win32
