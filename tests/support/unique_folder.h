// The one maker of scratch folders for tests, benchmarks and fuzz targets: a new, empty
// folder in the system's temporary folder (TMPDIR when set), and its owner, which
// removes it with everything in it. mkdtemp is POSIX only and the Windows build runs
// the same tests, so the name is made here.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace qp_test {

// stem followed by a random suffix; empty when no new folder could be made. The caller
// removes it (or lets a UniqueFolder own it).
inline std::filesystem::path MakeUniqueFolder(const std::string& stem) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "-%08x", static_cast<unsigned>(random()));
    const std::filesystem::path path = temp / (stem + suffix);
    if (std::filesystem::create_directory(path, error)) return path;
  }
  return {};
}

// A POSIX path as the product spells it: UTF-16 with '\' separators.
inline std::u16string WindowsPath(const std::filesystem::path& path) {
  std::u16string out;
  for (char c : path.string()) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
  return out;
}

// A folder of MakeUniqueFolder's, removed with its contents when the owner goes.
class UniqueFolder {
 public:
  explicit UniqueFolder(const std::string& stem) : path_(MakeUniqueFolder(stem)) {}
  ~UniqueFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  UniqueFolder(const UniqueFolder&) = delete;
  UniqueFolder& operator=(const UniqueFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace qp_test
