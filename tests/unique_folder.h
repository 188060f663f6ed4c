// A new, empty folder in the system's temporary folder for one test (mkdtemp is POSIX
// only; the Windows build runs the same tests).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace qp_test {

// stem followed by a random suffix; the caller removes it.
inline std::filesystem::path MakeUniqueFolder(const std::string& stem) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "-%08x", static_cast<unsigned>(random()));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / (stem + suffix);
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
  }
  ADD_FAILURE() << "no new folder for " << stem;
  return {};
}

}  // namespace qp_test
