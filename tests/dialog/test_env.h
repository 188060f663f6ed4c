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

namespace testenv {

struct TraceLine {
  std::string event, mode, percent, hresult;
};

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

  // The trace lines after the header, as narrow texts (the tests use ASCII only).
  std::vector<TraceLine> Trace() const {
    std::ifstream in(TracePath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i]);
    std::vector<TraceLine> lines;
    size_t start = 0;
    bool header = true;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) break;
      std::string line = text.substr(start, end - start);
      start = end + 2;
      if (header) {
        header = false;
        continue;
      }
      std::vector<std::string> fields;
      size_t f = 0;
      while (true) {
        size_t tab = line.find('\t', f);
        fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
        if (tab == std::string::npos) break;
        f = tab + 1;
      }
      if (fields.size() == 5) lines.push_back({fields[1], fields[2], fields[3], fields[4]});
    }
    return lines;
  }
  std::vector<std::string> TraceEvents() const {
    std::vector<std::string> events;
    for (const auto& line : Trace()) events.push_back(line.event);
    return events;
  }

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
