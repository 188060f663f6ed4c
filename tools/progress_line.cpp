#include "tools/progress_line.h"

#include <unistd.h>


ProgressLine::ProgressLine(FILE* out) : out_(out), terminal_(isatty(fileno(out)) == 1) {}

void ProgressLine::Update(const std::string& text) {
  if (text == shown_) return;
  shown_ = text;
  if (terminal_) {
    // Back to the start of the line and clear it.
    std::fprintf(out_, "\r\033[K%s", text.c_str());
    open_ = true;
  } else {
    std::fprintf(out_, "%s\n", text.c_str());
  }
  std::fflush(out_);
}

void ProgressLine::Finish() {
  if (open_) std::fputc('\n', out_);
  open_ = false;
  std::fflush(out_);
}

std::string DescribeProgress(const ProgressFacts& facts) {
  auto plural = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
  const std::string shown = plural(facts.pagesShown, "preview page") + " drawn";
  const size_t added = facts.documentPages > 0 ? size_t(facts.documentPages) : 0;
  switch (facts.status) {
    case 1: return "print submitted, " + plural(added, "page") + ", " + shown;
    case 2: return "print cancelled, " + shown;
    case 3: return facts.refusal.empty() ? "print failed, " + shown : "print refused: " + facts.refusal;
    default: break;
  }
  if (facts.printing) {
    if (facts.jobPages == 0) return "printing, " + plural(added, "document page") + " added";
    const size_t current = added < facts.jobPages ? added + 1 : added;
    return "printing page " + std::to_string(current) + " of " + std::to_string(facts.jobPages) + ", " + shown;
  }
  // The dialog checks the options before it asks for the print document.
  if (facts.printPressed) return "print pressed, " + shown;
  if (facts.phase >= 70) return "previewing, " + shown;
  if (facts.phase >= 40) return "print dialog open, " + shown;
  return "opening the print dialog";
}
