// The demo's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoOptions {
  std::string documentPath;        // empty: the built-in sample
  std::vector<uint32_t> selected;  // one-based pages preselected in the dialog
  bool actualSize = false;         // fit to the paper unless asked otherwise
  int32_t copies = 1;
  int32_t orientation = -1;  // negative: the printer's default; 0 portrait; 1 landscape
  std::string outFolder = "qp-out";
  std::string stateFolder;  // what LOCALAPPDATA is set to
  std::string cacheFolder;  // where the renderer keeps page images
  std::string inlineScript;
  std::string scriptPath;
  std::string printer;  // empty: the stand-in's own printer, which writes the job to a file
  bool help = false;
};

// "qp-demo: why" is printed for it, with exit status 2.
struct UsageError {
  std::string message;
};

// Parses argv; fills the folders' defaults from the environment. Raises UsageError.
DemoOptions ParseCommandLine(int argc, char** argv);

// Checks --select against the document; raises UsageError.
void CheckSelectedPages(const DemoOptions& options, size_t pageCount);

extern const char* const kDemoUsage;
