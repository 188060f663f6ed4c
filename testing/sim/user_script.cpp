#include "testing/sim/user_script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace qp::sim {
namespace {

// The largest preview a person would ask for; keeps a typo from asking for gigapixels.
constexpr double kMaxPreviewDips = 20000;

std::string_view Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The text before a '#': a comment runs to the end of its line.
std::string_view Uncommented(std::string_view text) { return text.substr(0, text.find('#')); }

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool ParseNumber(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseDips(const std::string& text, double& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value) && value >= 0 &&
         value <= kMaxPreviewDips;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

[[noreturn]] void Invalid(int line, const std::string& why) {
  throw ScriptError{"line " + std::to_string(line) + ": " + why};
}

ScriptAction ParseAction(std::string_view text, int line) {
  ScriptAction action{};
  action.line = line;
  action.text = std::string(text);
  std::vector<std::string> words = Words(text);
  const std::string& verb = words[0];
  const size_t arguments = words.size() - 1;

  if (verb == "show") {
    action.kind = ScriptAction::Kind::Show;
    if (arguments != 1 && arguments != 3) Invalid(line, "show takes a page number and optionally a width and height");
    if (!ParseNumber(words[1], action.page) || action.page == 0)
      Invalid(line, "\"" + words[1] + "\" is not a page number");
    if (arguments == 3) {
      action.sized = true;
      if (!ParseDips(words[2], action.width) || !ParseDips(words[3], action.height))
        Invalid(line, "the preview size must be two numbers of DIPs from 0 to 20000");
    }
  } else if (verb == "set") {
    action.kind = ScriptAction::Kind::Set;
    if (arguments < 2) Invalid(line, "set takes an option id and a value");
    action.id = words[1];
    // The value is the rest of the line, inner spaces included.
    std::string_view rest = Trim(text.substr(text.find(words[1], 3) + words[1].size()));
    action.value = std::string(rest);
  } else if (verb == "orientation") {
    action.kind = ScriptAction::Kind::Orientation;
    if (arguments != 1 || (words[1] != "portrait" && words[1] != "landscape"))
      Invalid(line, "orientation takes portrait or landscape");
    action.value = words[1];
  } else if (verb == "paper") {
    action.kind = ScriptAction::Kind::Paper;
    static const char* const kPapers[] = {"A4", "A3", "A5", "Letter", "Legal"};
    if (arguments == 1)
      for (const char* paper : kPapers)
        if (Lower(words[1]) == Lower(paper)) action.value = paper;
    if (action.value.empty()) Invalid(line, "paper takes A4, A3, A5, Letter or Legal");
  } else if (verb == "ranges") {
    action.kind = ScriptAction::Kind::Ranges;
    std::string why;
    if (arguments != 1) Invalid(line, "ranges takes one list such as 1-3,7 (no spaces)");
    if (!ParsePageRuns(words[1], action.ranges, why)) Invalid(line, why);
  } else if (verb == "print" || verb == "cancel") {
    action.kind = verb == "print" ? ScriptAction::Kind::Print : ScriptAction::Kind::Cancel;
    if (arguments != 0) Invalid(line, verb + " takes nothing");
  } else {
    Invalid(line, "unknown action \"" + verb + "\" (show, set, orientation, paper, ranges, print, cancel)");
  }
  return action;
}

std::vector<ScriptAction> Parse(std::string_view text, bool eachPieceIsALine) {
  std::vector<ScriptAction> actions;
  int line = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view lineText = text.substr(start, end - start);
    start = end + 1;
    // In a file a comment ends with its line, ';' and all; in --do each piece is a line.
    if (!eachPieceIsALine) lineText = Uncommented(lineText);
    if (!eachPieceIsALine) ++line;
    size_t pieceStart = 0;
    while (pieceStart <= lineText.size()) {
      size_t pieceEnd = lineText.find(';', pieceStart);
      if (pieceEnd == std::string_view::npos) pieceEnd = lineText.size();
      std::string_view piece = lineText.substr(pieceStart, pieceEnd - pieceStart);
      pieceStart = pieceEnd + 1;
      if (eachPieceIsALine) {
        ++line;
        piece = Uncommented(piece);
      }
      piece = Trim(piece);
      if (piece.empty()) continue;
      if (!actions.empty() && (actions.back().kind == ScriptAction::Kind::Print ||
                               actions.back().kind == ScriptAction::Kind::Cancel))
        Invalid(line, "nothing may follow " + actions.back().text + " (line " + std::to_string(actions.back().line) +
                          ")");
      actions.push_back(ParseAction(piece, line));
    }
  }
  if (actions.empty()) throw ScriptError{"the script has no actions"};
  const ScriptAction& last = actions.back();
  if (last.kind != ScriptAction::Kind::Print && last.kind != ScriptAction::Kind::Cancel)
    Invalid(last.line, "the script must end with print or cancel");
  return actions;
}

}  // namespace

bool ParsePageRuns(std::string_view text, std::vector<PageRun>& runs, std::string& why) {
  runs.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    size_t dash = part.find('-');
    PageRun run{};
    bool ok = dash == std::string_view::npos
                  ? ParseNumber(part, run.first) && (run.last = run.first, true)
                  : ParseNumber(part.substr(0, dash), run.first) && ParseNumber(part.substr(dash + 1), run.last);
    if (!ok || run.first == 0 || run.last == 0) {
      why = "\"" + std::string(part) + "\" is not a page or a run of pages such as 2-5";
      return false;
    }
    if (run.last < run.first) {
      why = "the run " + std::string(part) + " goes backwards";
      return false;
    }
    runs.push_back(run);
  }
  return true;
}

std::vector<ScriptAction> ParseScript(std::string_view text) { return Parse(text, false); }

std::vector<ScriptAction> ParseInlineScript(std::string_view text) { return Parse(text, true); }

void CheckScriptPages(const std::vector<ScriptAction>& actions, size_t pageCount) {
  auto beyond = [&](const ScriptAction& action, uint32_t page) {
    Invalid(action.line, "page " + std::to_string(page) + " is beyond the document's " + std::to_string(pageCount) +
                             (pageCount == 1 ? " page" : " pages"));
  };
  for (const ScriptAction& action : actions) {
    if (action.kind == ScriptAction::Kind::Show && action.page > pageCount) beyond(action, action.page);
    if (action.kind == ScriptAction::Kind::Ranges)
      for (const PageRun& run : action.ranges)
        if (run.last > pageCount) beyond(action, run.last);
  }
}

std::vector<ScriptAction> DefaultScript() {
  return ParseInlineScript("show 1; set qpScaleMode custom; set qpScalePercent 50; show 1; print");
}

}  // namespace qp::sim
