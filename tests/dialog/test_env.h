// A fresh LOCALAPPDATA folder for one test, and readers for the trace log and the
// settings file kept there.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/trace_line.h"

namespace testenv {

using TraceLine = qp_test::TraceLine;

class LocalAppData {
 public:
  LocalAppData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qp-session-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    dir_ = mkdtemp(buffer.data());
    std::u16string wide(dir_.begin(), dir_.end());
    SetEnvironmentVariableW(u"LOCALAPPDATA", wide.c_str());
  }
  ~LocalAppData() {
    SetEnvironmentVariableW(u"LOCALAPPDATA", nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& Dir() const { return dir_; }
  std::string TracePath() const { return dir_ + "/quorbelPDF/logs/scaling-trace.txt"; }
  std::string SettingsPath() const { return dir_ + "/quorbelPDF/printing.ini"; }

  // The trace lines after the header.
  std::vector<TraceLine> Trace() const { return qp_test::ReadTraceLog(dir_); }
  std::vector<std::string> TraceEvents() const { return qp_test::EventsOf(Trace()); }

  bool SettingsExist() const { return std::filesystem::exists(SettingsPath()); }
  std::string Setting(const char* key) const {
    const std::string narrow = SettingsPath();
    std::u16string path(narrow.begin(), narrow.end());
    std::u16string k(key, key + std::char_traits<char>::length(key));
    WCHAR buffer[64] = {};
    GetPrivateProfileStringW(u"Scaling", k.c_str(), u"<missing>", buffer, 64, path.c_str());
    std::u16string value(buffer);
    return std::string(value.begin(), value.end());
  }
  void WriteSetting(const char* key, const char* value) const {
    std::filesystem::create_directories(dir_ + "/quorbelPDF");
    const std::string narrow = SettingsPath();
    std::u16string path(narrow.begin(), narrow.end());
    std::u16string k(key, key + std::char_traits<char>::length(key));
    std::u16string v(value, value + std::char_traits<char>::length(value));
    WritePrivateProfileStringW(u"Scaling", k.c_str(), v.c_str(), path.c_str());
  }

 private:
  std::string dir_;
};

}  // namespace testenv
