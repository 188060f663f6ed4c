// The IPP tests' folders: one for the whole run, removed at exit, and a fresh one per
// case inside it. Not named after the process: in the printer namespace every run's
// process has the same id, and runs may share /tmp.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/unique_folder.h"

namespace qp_test {

inline const std::filesystem::path& IppRunFolder() {
  static const struct Folder {
    std::filesystem::path path = MakeUniqueFolder("qp-ipp");
    Folder() {
      if (path.empty()) ADD_FAILURE() << "no new folder for qp-ipp";
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

// An empty folder named name in this run's folder.
inline std::filesystem::path IppTestFolder(const std::string& name) {
  auto folder = IppRunFolder() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace qp_test
