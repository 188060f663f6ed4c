// A fresh LOCALAPPDATA folder for one test, and readers for the trace log and the
// settings file kept there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "platform/win32/win32.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trace_line.h"

namespace qp_test {

// LOCALAPPDATA points to a fresh folder for the life of the object.
class LocalAppData {
 public:
  LocalAppData() : dir_(folder_.Path().string()) {
    const std::u16string wide(dir_.begin(), dir_.end());
    SetEnvironmentVariableW(AsWcstr(u"LOCALAPPDATA"), AsWcstr(wide));
  }
  ~LocalAppData() { SetEnvironmentVariableW(AsWcstr(u"LOCALAPPDATA"), nullptr); }
  LocalAppData(const LocalAppData&) = delete;
  LocalAppData& operator=(const LocalAppData&) = delete;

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
    char16_t buffer[64] = {};
    GetPrivateProfileStringW(AsWcstr(u"Scaling"), AsWcstr(k), AsWcstr(u"<missing>"), AsWcstr(buffer), 64,
                             AsWcstr(path));
    std::u16string value(buffer);
    return std::string(value.begin(), value.end());
  }
  void WriteSetting(const char* key, const char* value) const {
    std::filesystem::create_directories(dir_ + "/quorbelPDF");
    const std::string narrow = SettingsPath();
    std::u16string path(narrow.begin(), narrow.end());
    std::u16string k(key, key + std::char_traits<char>::length(key));
    std::u16string v(value, value + std::char_traits<char>::length(value));
    WritePrivateProfileStringW(AsWcstr(u"Scaling"), AsWcstr(k), AsWcstr(v), AsWcstr(path));
  }

 private:
  TempFolder folder_;
  const std::string dir_;
};

}  // namespace qp_test
