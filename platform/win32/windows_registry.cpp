// The set of windows that exist, and the message queues of the threads that own them.
// A window is only an identity here: nothing draws it. A message window belongs to the
// thread that made it; what is posted to it waits in that thread's queue until the
// thread takes it with PeekMessageW or GetMessageW and dispatches it.
#include "platform/win32/windows_registry.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>


namespace qp::win32 {
namespace {

struct MessageQueue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<MSG> messages;
  bool quit = false;
  int quitCode = 0;
  bool gone = false;  // the thread ended: nothing more arrives
};

// The calling thread's queue, made on first use and closed when the thread ends. A
// window shares it, so that a post after the thread ended finds it closed, not freed.
struct ThreadQueue {
  std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
  ~ThreadQueue() {
    std::lock_guard guard(queue->lock);
    queue->gone = true;
    queue->messages.clear();
  }
};

std::shared_ptr<MessageQueue> ThreadQueueOf() {
  thread_local ThreadQueue own;
  return own.queue;
}

struct WindowEntry {
  std::shared_ptr<MessageQueue> queue;  // null for a test window, which gets no messages
  WNDPROC proc = nullptr;
  DWORD thread = 0;  // the thread that created the window
};

struct Windows {
  std::mutex lock;
  std::map<uintptr_t, WindowEntry> alive;
  uintptr_t next = 0x10010;  // never reused, so a destroyed window stays invalid
};

Windows& TheWindows() {
  static Windows* windows = new Windows;  // never destroyed: lookups may run during exit
  return *windows;
}

HWND AddWindow(WindowEntry entry) {
  Windows& w = TheWindows();
  std::lock_guard guard(w.lock);
  uintptr_t value = w.next;
  w.next += 0x10;
  entry.thread = GetCurrentThreadId();
  w.alive.emplace(value, std::move(entry));
  return reinterpret_cast<HWND>(value);
}

bool FindWindow(HWND window, WindowEntry* entry) {
  Windows& w = TheWindows();
  std::lock_guard guard(w.lock);
  auto it = w.alive.find(reinterpret_cast<uintptr_t>(window));
  if (it == w.alive.end()) return false;
  *entry = it->second;
  return true;
}

bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
  if (window && message.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

}  // namespace

HWND CreateTestWindow() { return AddWindow({}); }

HWND CreateMessageWindow(WNDPROC proc) { return AddWindow({ThreadQueueOf(), proc}); }

void DestroyTestWindow(HWND window) {
  Windows& w = TheWindows();
  std::lock_guard guard(w.lock);
  w.alive.erase(reinterpret_cast<uintptr_t>(window));
}

}  // namespace qp::win32

using qp::win32::MessageQueue;

extern "C" BOOL WINAPI IsWindow(HWND window) {
  if (!window) return FALSE;
  auto& w = qp::win32::TheWindows();
  std::lock_guard guard(w.lock);
  return w.alive.count(reinterpret_cast<uintptr_t>(window)) ? TRUE : FALSE;
}

extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId) {
  qp::win32::WindowEntry entry;
  if (!qp::win32::FindWindow(window, &entry)) return 0;
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return entry.thread;
}

extern "C" BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  qp::win32::WindowEntry entry;
  if (!qp::win32::FindWindow(window, &entry) || !entry.queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard guard(entry.queue->lock);
    if (entry.queue->gone) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    MSG posted{};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = DWORD(GetTickCount64());
    entry.queue->messages.push_back(posted);
  }
  entry.queue->posted.notify_all();
  return TRUE;
}

// Takes the first message that matches; WM_QUIT only once the queue holds no other.
static bool TakeMessage(MessageQueue& queue, MSG* message, HWND window, UINT first, UINT last, bool remove) {
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!qp::win32::Matches(*it, window, first, last)) continue;
    *message = *it;
    if (remove) queue.messages.erase(it);
    return true;
  }
  if (queue.quit && !window) {
    *message = MSG{};
    message->message = WM_QUIT;
    message->wParam = WPARAM(queue.quitCode);
    if (remove) queue.quit = false;
    return true;
  }
  return false;
}

extern "C" BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT removeFlags) {
  if (!message) return FALSE;
  auto queue = qp::win32::ThreadQueueOf();
  std::lock_guard guard(queue->lock);
  return TakeMessage(*queue, message, window, first, last, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto queue = qp::win32::ThreadQueueOf();
  std::unique_lock guard(queue->lock);
  queue->posted.wait(guard, [&] { return TakeMessage(*queue, message, window, first, last, true); });
  return message->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }  // no keyboard here

extern "C" LRESULT WINAPI DispatchMessageW(const MSG* message) {
  if (!message || !message->hwnd) return 0;
  qp::win32::WindowEntry entry;
  if (!qp::win32::FindWindow(message->hwnd, &entry) || !entry.proc) return 0;
  return entry.proc(message->hwnd, message->message, message->wParam, message->lParam);
}

extern "C" LRESULT WINAPI DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

extern "C" void WINAPI PostQuitMessage(int exitCode) {
  auto queue = qp::win32::ThreadQueueOf();
  {
    std::lock_guard guard(queue->lock);
    queue->quit = true;
    queue->quitCode = exitCode;
  }
  queue->posted.notify_all();
}
