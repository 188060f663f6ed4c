// TaskState: the print-task record of a session: the print task, its completion
// handler's registration and the session's ScalingOptions, guarded by one lock that
// is held only to copy or replace references.
#pragma once

#include <memory>

#include "base/winrt_names.h"
#include "platform/com/comptr.h"
#include "platform/win32/win32.h"

class ScalingOptions;

struct TaskState {
  TaskState();
  TaskState(const TaskState&) = delete;
  TaskState& operator=(const TaskState&) = delete;
  // Releases scalingOptions, then unregisters the completion handler if it was
  // registered, then deletes the lock and releases the task. No lock: nobody else is left.
  ~TaskState();

  CRITICAL_SECTION lock;  // held with SectionLock
  qp::ComPtr<ABI::Windows::Graphics::Printing::IPrintTask> printTask;
  std::shared_ptr<ScalingOptions> scalingOptions;
  EventRegistrationToken completedToken{};
  bool completedRegistered = false;
};
