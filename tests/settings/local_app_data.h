// The settings tests' fixture: a fresh LOCALAPPDATA for each test, with helpers to read
// and write the files the library keeps there byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/win32.h"
#include "base/wide_text.h"
#include "tests/support/local_app_data.h"

namespace qp_test {

inline std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline void SetLocalAppData(const std::u16string& value) {
  ASSERT_TRUE(SetEnvironmentVariableW(AsWcstr(u"LOCALAPPDATA"), AsWcstr(value)));
}
inline void UnsetLocalAppData() { SetEnvironmentVariableW(AsWcstr(u"LOCALAPPDATA"), nullptr); }

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes as UTF-16LE code units; an odd trailing byte makes the test fail.
inline std::u16string DecodeUtf16Le(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % 2, 0u) << "odd number of bytes";
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
  return text;
}

class LocalAppDataTest : public ::testing::Test {
 protected:
  LocalAppData appData_;
  const std::filesystem::path root_ = appData_.Dir();
};

}  // namespace qp_test
