// What the print-task-requested handler owns: its copy of the host's arguments.
#pragma once

#include <memory>

#include "dialog/host_presets.h"
#include "document/document_source.h"
#include "platform/com/comptr.h"
#include "session/state.h"
#include "session/task_state.h"
#include "session/wide_text.h"

struct TaskRequestContext {
  std::shared_ptr<TaskState> taskState;
  qp::ComPtr<DocumentSource> documentSource;
  std::shared_ptr<State> state;
  WideString documentTitle;
  HostPresets presets;
};
