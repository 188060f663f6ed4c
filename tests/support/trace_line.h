// The library's trace log read back, one TraceLine a line, so that tests compare whole
// lines: EXPECT_EQ(trace[0], (TraceLine{"bind-failed", "create-mode", "", "0x80070005"})).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace qp_test {

// The four fields after the tick; texts as UTF-8, the HRESULT as "0x%08X".
struct TraceLine {
  std::string event, mode, percent, hresult;
  bool operator==(const TraceLine&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const TraceLine& line) {
    return out << "{" << line.event << " | " << line.mode << " | " << line.percent << " | " << line.hresult << "}";
  }
};

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD. Written here, not
// taken from the stand-in, because the Windows build's tests include this without it.
inline std::string Utf8FromUtf16(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Every line after the header of the trace log in the local application data folder
// localAppData (a POSIX path); a line without exactly five fields is left out.
inline std::vector<TraceLine> ReadTraceLog(const std::string& localAppData) {
  std::ifstream in(localAppData + "/quorbelPDF/logs/scaling-trace.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  std::vector<TraceLine> lines;
  size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) break;
    const std::u16string line = text.substr(start, end - start);
    start = end + 2;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      const size_t tab = line.find(u'\t', from);
      fields.push_back(Utf8FromUtf16(line.substr(from, tab == std::u16string::npos ? tab : tab - from)));
      if (tab == std::u16string::npos) break;
      from = tab + 1;
    }
    if (fields.size() == 5) lines.push_back(TraceLine{fields[1], fields[2], fields[3], fields[4]});
  }
  return lines;
}

// The event names of lines, in order.
inline std::vector<std::string> EventsOf(const std::vector<TraceLine>& lines) {
  std::vector<std::string> events;
  for (const TraceLine& line : lines) events.push_back(line.event);
  return events;
}

}  // namespace qp_test
