// What the print-task-requested handler owns: its copy of the host's arguments.
#pragma once

#include <memory>

#include "base/state.h"
#include "base/wide_text.h"
#include "dialog/host_presets.h"
#include "dialog/task_state.h"
#include "document/document_source.h"
#include "platform/com/comptr.h"

struct TaskRequestContext {
  std::shared_ptr<TaskState> taskState;
  qp::ComPtr<DocumentSource> documentSource;
  std::shared_ptr<State> state;
  WideString documentTitle;
  HostPresets presets;
};
