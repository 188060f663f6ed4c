#include "tools/progress_line.h"

#include <unistd.h>

#include <cstdint>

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

std::string DescribeProgress(int32_t phase, int32_t previewPages, int32_t documentPages, size_t jobPages,
                             bool printing) {
  auto plural = [](int32_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string counters = plural(previewPages, "preview page") + " drawn";
  if (printing || phase >= 100) {
    if (jobPages == 0) return "printing, " + plural(documentPages, "document page") + " added";
    int32_t current = documentPages < int32_t(jobPages) ? documentPages + 1 : documentPages;
    return "printing page " + std::to_string(current) + " of " + std::to_string(jobPages) + ", " + counters;
  }
  if (phase >= 70) return "previewing, " + counters;
  if (phase >= 40) return "print dialog open, " + counters;
  return "opening the print dialog";
}
