// What the source-requested handler owns, taken from the print-task-requested
// handler's context. TaskState is held weakly: the handler must not keep it alive.
#pragma once

#include <memory>

#include "dialog/host_presets.h"
#include "document/document_source.h"
#include "platform/com/comptr.h"
#include "session/state.h"
#include "session/task_state.h"
#include "session/wide_text.h"

struct SourceRequestContext {
  std::weak_ptr<TaskState> taskState;
  qp::ComPtr<DocumentSource> documentSource;
  std::shared_ptr<State> state;
  HostPresets presets;
};
