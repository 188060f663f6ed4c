// A scratch folder for one benchmark program, removed with its contents at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qp_bench {

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A POSIX path as the product spells it: UTF-16 with '\' separators.
inline std::u16string WindowsPath(const std::filesystem::path& path) {
  std::u16string out;
  for (char c : path.string()) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
  return out;
}

}  // namespace qp_bench
