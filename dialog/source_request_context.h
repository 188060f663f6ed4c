// What the source-requested handler owns, taken from the print-task-requested
// handler's context. TaskState is held weakly: the handler must not keep it alive.
#pragma once

#include <memory>

#include "base/state.h"
#include "base/wide_text.h"
#include "dialog/host_presets.h"
#include "dialog/task_state.h"
#include "document/document_source.h"
#include "platform/com/comptr.h"

struct SourceRequestContext {
  std::weak_ptr<TaskState> taskState;
  qp::ComPtr<DocumentSource> documentSource;
  std::shared_ptr<State> state;
  HostPresets presets;
};
