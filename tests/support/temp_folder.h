// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/unique_folder.h"

class TempFolder {
 public:
  TempFolder() : path_(qp_test::MakeUniqueFolder("qp-test")) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  // The folder joined with name, as a Windows path with '\' separators.
  std::u16string Windows(const std::string& name = {}) const {
    std::string p = (name.empty() ? path_ : path_ / name).string();
    std::u16string out;
    for (char c : p) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
    return out;
  }
  // A name below the folder whose Windows path is length characters long: a file name in a
  // folder of 200 characters, which is made here.
  std::string NameOfLength(size_t length) const {
    const std::string middle(200, 'd');
    std::filesystem::create_directories(path_ / middle);
    const size_t used = Windows(middle).size() + 1;
    if (length <= used || length - used > 255) ADD_FAILURE() << "no name gives a path of " << length;
    return middle + "/" + std::string(length > used ? length - used : 1, 'f');
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

 private:
  std::filesystem::path path_;
};
