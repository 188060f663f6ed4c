// DemoOutputs: what a run leaves in its output folder for a person to look at:
//   preview/page-N.png   the latest preview of page N, as the dialog showed it
//   contact-sheet.png    all previews in a grid, labelled, made from preview/
//   job.pdf              the print job
//   scaling-trace.txt    the library's trace log, in UTF-8
//   summary.json         what happened
// Every file is written under a temporary name and renamed, and the files of an
// earlier run are removed first, so nothing in the folder claims to be from this run
// unless this run finished writing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One preview page as the dialog received it: premultiplied BGRA, width * 4 bytes a row.
struct PreviewImage {
  uint32_t page;  // one-based
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> bgra;  // empty once written
  int drawCount = 0;          // how many times the dialog drew the page
};

class DemoOutputs {
 public:
  explicit DemoOutputs(std::string folder) : folder_(std::move(folder)) {}

  const std::string& Folder() const { return folder_; }
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // Makes the folder (and preview/) and removes the files an earlier run left.
  bool Prepare(std::string& why);
  bool WritePreview(const PreviewImage& image, std::string& why);
  // From the previews already written (one at a time, so that a long run holds none of
  // them); needs at least one.
  bool WriteContactSheet(const std::vector<PreviewImage>& images, std::string& why);
  bool WriteJob(const std::string& jobFile, std::string& why);
  // Converts the UTF-16LE trace log to UTF-8; false when it is missing or malformed.
  bool WriteTrace(const std::string& traceFile, std::string& why);
  bool WriteSummary(const std::string& json, std::string& why);

 private:
  std::string folder_;
};
