// State: the session status record, shared by the host's thread and the print
// system's threads. Lock-free: every field but ownerThreadId is a 32-bit atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/base.h"

// How far a session got, in the order a normal session reaches the steps. The host reads
// the number itself (QP_GetPrintPhase), so the values never change.
enum class Phase : int32_t {
  None = 0,
  DocumentReady = 10,         // the document source holds the page list and its pipe
  PrintManagerReady = 20,     // the print manager of the host's window
  DialogRequested = 30,       // only from PrintManagerReady: a handler's later phase stays
  TaskRequested = 40,         // the print-task-requested handler was entered
  TaskCreated = 50,           // the print task is stored in TaskState
  SourceRequested = 60,       // the source-requested handler was entered
  TaskPresetsSet = 61,        // orientation, copies, paper and page ranges
  DisplayedOptionsSet = 62,   // the dialog's list of displayed options
  CustomOptionsBound = 63,    // bound or not; the source is about to be handed over
  PreviewCollection = 70,     // the print system asked for the preview page collection
  Paginating = 80,
  PreviewPage = 90,
  ImageRequested = 91,        // before the page image file is obtained
  ImagePathKnown = 92,
  ImageDecoderCreated = 93,
  ImageFrameRead = 94,
  ImageConverted = 95,
  ImageDrawing = 96,          // the Direct2D bitmap exists and drawing begins
  PrintDocument = 100,        // the print system asked for the print document
};

// The session's outcome, reported to the host as the number.
enum class PrintStatus : int32_t { Pending = 0, Submitted = 1, Cancelled = 2, Failed = 3 };

class State {
 public:
  explicit State(uint32_t ownerThread) : ownerThreadId(ownerThread) {}

  struct Values {
    int32_t status;
    int32_t firstFailure;
    int32_t previewPages;
    int32_t documentPages;
  };

  void SetPhase(Phase value) { phase.exchange(static_cast<int32_t>(value)); }
  void AdvancePhase(Phase from, Phase to) {
    int32_t expected = static_cast<int32_t>(from);
    phase.compare_exchange_strong(expected, static_cast<int32_t>(to));
  }
  void SetStatus(PrintStatus value) { status.exchange(static_cast<int32_t>(value)); }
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
