// ProgressLine: how the demo shows what is going on. On a terminal one line is
// rewritten in place; otherwise (a pipe, a log file) each change is a line of its own.
#pragma once

#include <cstdio>
#include <string>

class ProgressLine {
 public:
  explicit ProgressLine(FILE* out);
  // Shows text if it differs from what is shown.
  void Update(const std::string& text);
  // Ends the updating line, so what follows starts on a line of its own.
  void Finish();

 private:
  FILE* out_;
  bool terminal_;
  bool open_ = false;
  std::string shown_;
};

// "previewing, 2 preview pages drawn", "printing page 2 of 3", ... from the values a
// poll reports and the session's phase. printing: the user has pressed Print (while
// pages are printed the phase goes back to the page image steps, 90 to 96).
std::string DescribeProgress(int32_t phase, int32_t previewPages, int32_t documentPages, size_t jobPages,
                             bool printing);
