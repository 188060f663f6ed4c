// What the source-requested handler owns, taken from the print-task-requested
// handler's context. TaskState is held weakly: the handler must not keep it alive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/document_source.h"
#include "platform/com/comptr.h"
#include "session/state.h"
#include "session/task_state.h"
#include "session/wide_text.h"

struct SourceRequestContext {
  std::weak_ptr<TaskState> taskState;
  qp::ComPtr<DocumentSource> documentSource;
  std::shared_ptr<State> state;
  int32_t orientation = 0;
  int32_t copies = 0;
  double paperWidthMm = 0;
  double paperHeightMm = 0;
  std::vector<WideString> optionLabels;
  int32_t fitByDefault = 0;
  // A copy of the host's preselected pages: the print system may ask for the source
  // after the host closed the session and freed its array.
  std::vector<uint32_t> selectedPages;
};
