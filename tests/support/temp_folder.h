// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/unique_folder.h"

class TempFolder {
 public:
  TempFolder() {
    if (!folder_.Ok()) ADD_FAILURE() << "no new folder for qp-test";
  }
  const std::filesystem::path& Path() const { return path_; }
  // The folder joined with name, as a Windows path with '\' separators.
  std::u16string Windows(const std::string& name = {}) const {
    return qp_test::WindowsPath(name.empty() ? path_ : path_ / name);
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
  qp_test::UniqueFolder folder_{"qp-test"};
  const std::filesystem::path& path_ = folder_.Path();
};
