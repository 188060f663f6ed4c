// What the two request handlers own. The print-task-requested handler keeps its copy of
// the host's arguments and hands the source-requested handler what that one needs,
// with TaskState held weakly: that handler must not keep it alive.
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

struct SourceRequestContext {
  std::weak_ptr<TaskState> taskState;
  qp::ComPtr<DocumentSource> documentSource;
  std::shared_ptr<State> state;
  HostPresets presets;
};
