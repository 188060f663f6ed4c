// Holds a critical section for a scope, so that every way out of a document-source
// operation leaves it.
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
