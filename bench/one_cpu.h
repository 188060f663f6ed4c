// Both sides of a pair on one CPU. On a shared machine (and in a virtual machine, whose
// CPUs may share a physical core with someone else's work) one CPU can run the same
// code half again as slow as another for seconds at a time. The library's side runs on
// the dialog's threads and the bare side on the benchmark's, so without this each side
// keeps to whichever CPU it happens to be on and the pair compares two CPUs' speeds.
#pragma once

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace qp_bench {

class OneCpu {
 public:
  OneCpu() { sched_getaffinity(0, sizeof allowed_, &allowed_); }
  ~OneCpu() { SetAll(allowed_); }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

  // Lets the scheduler place the process again (any CPU it was allowed), then holds
  // every thread, and every thread they start, to the CPU this one woke up on.
  void Hold() {
    SetAll(allowed_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    SetAll(one);
  }

 private:
  static void SetAll(const cpu_set_t& set) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
      sched_setaffinity(pid_t(std::atol(task.path().filename().c_str())), sizeof set, &set);
  }

  cpu_set_t allowed_{};
};

}  // namespace qp_bench
