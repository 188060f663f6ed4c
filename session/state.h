// State: the session status record, shared by the host's thread and the print
// system's threads. Lock-free: every field but ownerThreadId is a 32-bit atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/base.h"

class State {
 public:
  explicit State(uint32_t ownerThread) : ownerThreadId(ownerThread) {}

  struct Values {
    int32_t status;
    int32_t firstFailure;
    int32_t previewPages;
    int32_t documentPages;
  };

  void SetPhase(int32_t value) { phase.exchange(value); }
  void AdvancePhase(int32_t from, int32_t to) { phase.compare_exchange_strong(from, to); }
  void SetStatus(int32_t value) { status.exchange(value); }
  // Keeps only the first failure, with the phase in which it happened.
  void RecordFailure(HRESULT hr) {
    if (hr >= 0) return;
    int32_t expected = 0;
    if (firstFailure.compare_exchange_strong(expected, hr)) failurePhase.exchange(phase.load());
  }
  void CountPreviewPage() { previewPages.fetch_add(1); }
  void CountDocumentPage() { documentPages.fetch_add(1); }
  int32_t ReportedPhase() const {
    int32_t failed = failurePhase.load();
    return failed != 0 ? failed : phase.load();
  }
  Values Snapshot() const {
    Values v;
    v.status = status.load();
    v.firstFailure = firstFailure.load();
    v.previewPages = previewPages.load();
    v.documentPages = documentPages.load();
    return v;
  }

  std::atomic<int32_t> status{0};
  std::atomic<int32_t> firstFailure{0};
  std::atomic<int32_t> previewPages{0};
  std::atomic<int32_t> documentPages{0};
  std::atomic<int32_t> phase{0};
  std::atomic<int32_t> failurePhase{0};
  const uint32_t ownerThreadId;
};
