// DemoSession: one print through the library, as a viewer does it. It starts the
// session with the document's pages and the renderer's pipes, then plays the script
// through the dialog's user while polling the session on this thread, and reads back
// the outcome before it closes the session.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/demo_document.h"
#include "tools/demo_options.h"
#include "testing/sim/user_script.h"
#include "tools/dialog_user.h"
#include "tools/page_renderer.h"
#include "tools/progress_line.h"

struct SessionOutcome {
  bool started = false;
  bool startCalled = false;  // QP_StartPrintV3 was called, and startResult is its result
  HRESULT startResult = 0;
  std::string problem;  // why the run stopped before the dialog had finished, if it did
  // "line N: why" when the dialog could not do a script line; the print was cancelled.
  std::string scriptProblem;
  // What the start's arguments asked that the dialog could not do (the print was
  // cancelled), as "--orientation landscape: why".
  std::string startProblem;
  // What the user did beyond the script, and why; for stdout and the summary.
  std::vector<std::string> notes;
  int32_t status = 0;   // 0 pending, 1 submitted, 2 cancelled, 3 failed
  int32_t firstFailure = 0;
  int32_t phase = 0;
  int32_t previewPages = 0;
  int32_t documentPages = 0;
  std::vector<PreviewImage> previews;  // by page, without pixels: each went to previewArrived
  std::vector<OptionValue> displayedOptions;
  nlohmann::ordered_json presets = nlohmann::ordered_json::object();
  PrintedJob job;
};

// The thirteen display texts of the library's own options, in the library's order.
extern const char16_t* const kOptionLabels[13];

// The displayed options the dialog shows as wrong (with an error text beside them).
std::vector<OptionValue> RefusedOptions(const std::vector<OptionValue>& displayed);

// Each preview the dialog draws goes to previewArrived after the action that drew it,
// so that a long run keeps none of their pixels.
SessionOutcome RunSession(const DemoDocument& document, const DemoOptions& options,
                          const std::vector<qp::sim::ScriptAction>& script, PageRenderer& renderer, DialogUser& user,
                          ProgressLine& progress, const std::function<void(const PreviewImage&)>& previewArrived);
