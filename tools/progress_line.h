// ProgressLine: how the demo shows what is going on. On a terminal one line is
// rewritten in place; otherwise (a pipe, a log file) each change is a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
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

// What the line says at one poll.
struct ProgressFacts {
  int32_t phase = 0;
  int32_t status = 0;         // the poll's: 0 pending, 1 submitted, 2 cancelled, 3 failed
  int32_t documentPages = 0;  // the poll's: pages added to the print document
  size_t pagesShown = 0;      // how many of the document's pages the preview has drawn
  size_t jobPages = 0;        // the pages the job will have; 0 when not known
  bool printPressed = false;  // the user has pressed Print
  // The print document was asked for (the phase went past 100 or a page was added):
  // while pages are printed the phase goes back to the page image steps, 90 to 96.
  bool printing = false;
  std::string refusal;  // why the dialog refused the print, once it has
};

// "previewing, 2 preview pages drawn", "printing page 2 of 3", "print refused: ...".
std::string DescribeProgress(const ProgressFacts& facts);
