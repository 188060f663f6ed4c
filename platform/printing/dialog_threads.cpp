#include "platform/printing/dialog_threads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/printing/apartment.h"

namespace qp::printing {
namespace {

thread_local bool t_onDialogThread = false;
std::atomic<bool> g_shuttingDown{false};
// Moves on with every post and every finished piece of work, so that an idle check
// can tell that nothing happened between its two looks.
std::atomic<uint64_t> g_generation{0};

class Worker {
 public:
  explicit Worker(const char* name) : name_(name) {}
  ~Worker() {
    g_shuttingDown = true;
    {
      std::lock_guard guard(lock_);
      stop_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Post(std::function<void()> work) {
    std::lock_guard guard(lock_);
    if (stop_) return;
    queue_.push_back(std::move(work));
    ++g_generation;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  // With the shared idle lock held by the caller. waitingCounts: a piece of work that
  // waits for the application counts as settled.
  bool Idle(bool waitingCounts = false) {
    std::lock_guard guard(lock_);
    return (queue_.empty() && !running_) || (waitingCounts && running_ && waitingForApplication_);
  }
  std::string Activity() {
    std::lock_guard guard(lock_);
    return std::string(name_) + ": " + (running_ ? activity_ : "idle") + ", " + std::to_string(queue_.size()) +
           " queued";
  }
  void SetActivity(const std::string& what) {
    std::lock_guard guard(lock_);
    activity_ = what;
  }
  void SetWaitingForApplication(bool waiting) {
    std::lock_guard guard(lock_);
    waitingForApplication_ = waiting;
  }

 private:
  void Run();

  const char* name_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stop_ = false;
  bool waitingForApplication_ = false;
  std::string activity_;
  std::thread thread_;
};

std::mutex g_idleLock;
std::condition_variable g_idleChanged;

void Worker::Run() {
  t_onDialogThread = true;
  const DialogThreadApartment apartment;
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    activity_ = "working";
    guard.unlock();
    work();
    work = nullptr;  // what the work held goes before the lane counts as idle
    guard.lock();
    running_ = false;
    activity_.clear();
    ++g_generation;
    guard.unlock();
    {
      std::lock_guard idle(g_idleLock);
    }
    g_idleChanged.notify_all();
    guard.lock();
  }
}

Worker& WorkerFor(Lane lane) {
#ifdef _WIN32
  // In a DLL the statics go at process detach, after Windows ended the lanes' threads;
  // a join there never returns, so the lanes are left to the end of the process.
  static Worker& user = *new Worker("user lane");
  static Worker& preview = *new Worker("preview lane");
#else
  static Worker user("user lane");
  static Worker preview("preview lane");
#endif
  return lane == Lane::User ? user : preview;
}

thread_local Lane t_lane = Lane::User;

}  // namespace

void Post(Lane lane, std::function<void()> work) {
  Worker& worker = WorkerFor(lane);
  worker.Post([lane, work = std::move(work)] {
    t_lane = lane;
    work();
  });
  std::lock_guard idle(g_idleLock);
  g_idleChanged.notify_all();
}

namespace {

bool WaitFor(bool waitingCounts, std::chrono::milliseconds timeout, std::string* busy,
             const std::function<void()>& meanwhile) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock idle(g_idleLock);
  for (bool last = false;;) {
    // Preview work may post user work and back, so both must be idle at one look.
    uint64_t before = g_generation.load();
    if (meanwhile) {
      idle.unlock();  // what it runs may post work
      meanwhile();
      idle.lock();
    }
    if (WorkerFor(Lane::User).Idle(waitingCounts) && WorkerFor(Lane::Preview).Idle(waitingCounts) &&
        g_generation.load() == before)
      return true;
    if (last) break;
    if (g_generation.load() != before) continue;  // something happened meanwhile: look again
    last = g_idleChanged.wait_until(idle, deadline) == std::cv_status::timeout &&
           std::chrono::steady_clock::now() >= deadline;
  }
  if (busy) *busy = WorkerFor(Lane::User).Activity() + "; " + WorkerFor(Lane::Preview).Activity();
  return false;
}

}  // namespace

bool WaitIdle(std::chrono::milliseconds timeout, std::string* busy, const std::function<void()>& meanwhile) {
  return WaitFor(false, timeout, busy, meanwhile);
}

bool WaitSettled(std::chrono::milliseconds timeout, std::string* busy, const std::function<void()>& meanwhile) {
  return WaitFor(true, timeout, busy, meanwhile);
}

WaitingForApplication::WaitingForApplication() {
  if (!t_onDialogThread) return;
  WorkerFor(t_lane).SetWaitingForApplication(true);
  WakeIdleWaiters();
}

WaitingForApplication::~WaitingForApplication() {
  if (!t_onDialogThread) return;
  WorkerFor(t_lane).SetWaitingForApplication(false);
  WakeIdleWaiters();
}

void WakeIdleWaiters() {
  ++g_generation;
  {
    std::lock_guard idle(g_idleLock);
  }
  g_idleChanged.notify_all();
}

bool OnDialogThread() { return t_onDialogThread; }

bool ShuttingDown() { return g_shuttingDown.load(); }

void NoteActivity(const std::string& what) {
  if (t_onDialogThread) WorkerFor(t_lane).SetActivity(what);
}

}  // namespace qp::printing
