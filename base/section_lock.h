// Holds a critical section for a scope, so that every way out of an operation leaves it.
//
// The product shares between threads in two ways only. A value that threads read and
// write without a lock is a std::atomic, used only through its sequentially consistent
// operations (load, store, exchange, compare-exchange, fetch-add), which are the
// interlocked operations. Work that must not overlap holds its owner's CRITICAL_SECTION
// for a scope through SectionLock. The trace log alone needs shared holds besides
// exclusive ones, and has the one std::shared_mutex.
#pragma once

#include <utility>

#include "platform/win32/win32.h"

class SectionLock {
 public:
  explicit SectionLock(CRITICAL_SECTION& section) : section_(&section) { EnterCriticalSection(section_); }
  ~SectionLock() { Leave(); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

  // Leaves early; the destructor then does nothing.
  void Leave() {
    if (section_) LeaveCriticalSection(std::exchange(section_, nullptr));
  }

 private:
  CRITICAL_SECTION* section_;
};
