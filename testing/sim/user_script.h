// The dialog user's script (qp-demo's, and the print system component's scripted user
// under Wine): what the dialog's user does, one action per line or per ';'.
//   show N [W H]       preview page N (one-based), optionally at W x H DIPs
//   set ID VALUE       set any option, custom or standard (VALUE is the rest of the line)
//   orientation portrait|landscape
//   paper A4|A3|A5|Letter|Legal
//   ranges 1-3,7       custom page ranges
//   print | cancel     ends the script
// '#' starts a comment, on a line of its own or after an action, up to the end of the
// line (in a --do argument, where each ';'-separated piece is a line, up to the next
// ';'); blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qp::sim {

struct PageRun {
  uint32_t first;
  uint32_t last;
};

struct ScriptAction {
  enum class Kind { Show, Set, Orientation, Paper, Ranges, Print, Cancel };
  Kind kind;
  int line;          // where it was written, for messages
  std::string text;  // as written, trimmed
  uint32_t page = 0;
  bool sized = false;
  double width = 0, height = 0;
  std::string id, value;  // set: the option and its value; orientation, paper: the choice
  std::vector<PageRun> ranges;
};

// "line N: why".
struct ScriptError {
  std::string message;
};

// Parses text. Line numbers count '\n'; each ';'-separated piece of a line has that
// line's number. Raises ScriptError for the first invalid line, and when the script is
// empty or does not end with print or cancel.
std::vector<ScriptAction> ParseScript(std::string_view text);

// The same for a --do argument, where each ';'-separated action counts as one line.
std::vector<ScriptAction> ParseInlineScript(std::string_view text);

// Checks the page numbers against the document; raises ScriptError.
void CheckScriptPages(const std::vector<ScriptAction>& actions, size_t pageCount);

// What a run without a script does: show page 1, switch to custom 50 %, show page 1
// again, print.
std::vector<ScriptAction> DefaultScript();

// Parses "1-3,7" (one-based, each run ascending); false with why.
bool ParsePageRuns(std::string_view text, std::vector<PageRun>& runs, std::string& why);

}  // namespace qp::sim
