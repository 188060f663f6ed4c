// The set of windows that exist. A window is only an identity here: nothing draws it.
#include "platform/win32/windows_registry.h"

#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/win32/win32.h"

namespace qp::win32 {
namespace {

struct Windows {
  std::mutex lock;
  std::map<uintptr_t, DWORD> alive;  // window -> the thread that created it
  uintptr_t next = 0x10010;  // never reused, so a destroyed window stays invalid
};

Windows& TheWindows() {
  static Windows* windows = new Windows;  // never destroyed: lookups may run during exit
  return *windows;
}

}  // namespace

HWND CreateTestWindow() {
  Windows& w = TheWindows();
  std::lock_guard guard(w.lock);
  uintptr_t value = w.next;
  w.next += 0x10;
  w.alive.emplace(value, GetCurrentThreadId());
  return reinterpret_cast<HWND>(value);
}

void DestroyTestWindow(HWND window) {
  Windows& w = TheWindows();
  std::lock_guard guard(w.lock);
  w.alive.erase(reinterpret_cast<uintptr_t>(window));
}

}  // namespace qp::win32

extern "C" BOOL WINAPI IsWindow(HWND window) {
  if (!window) return FALSE;
  auto& w = qp::win32::TheWindows();
  std::lock_guard guard(w.lock);
  return w.alive.count(reinterpret_cast<uintptr_t>(window)) ? TRUE : FALSE;
}

extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId) {
  auto& w = qp::win32::TheWindows();
  std::lock_guard guard(w.lock);
  auto it = w.alive.find(reinterpret_cast<uintptr_t>(window));
  if (it == w.alive.end()) return 0;
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return it->second;
}
