#include "dialog/task_state.h"

#include "dialog/scaling_options.h"

TaskState::TaskState() { InitializeCriticalSection(&lock); }

TaskState::~TaskState() {
  scalingOptions.reset();
  if (completedRegistered && printTask) printTask->remove_Completed(completedToken);
  DeleteCriticalSection(&lock);
  printTask.Reset();
}
