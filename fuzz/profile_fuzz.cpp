// The private-profile (INI) reader and writer on arbitrary files.
//  - Any bytes: reading never overruns or crashes, and after the settings are
//    written (the four keys, in the order the library writes them) each reads back
//    as written.
//  - A generated file of sections, keys, comments and blank lines: every key reads
//    as generated; writing one key (new or existing, in a new or existing section)
//    changes that key only: every other key of every section reads as before and
//    every comment line is still in the file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/unique_folder.h"

namespace {

const std::string& FilePath() {
  static const qp_test::UniqueFolder folder("qp-fuzz-profile");
  static const std::string path = folder.Ok() ? (folder / "printing.ini").string() : (std::abort(), std::string());
  return path;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void WriteRaw(const std::string& bytes) {
  std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadRaw() {
  std::ifstream in(FilePath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Fail(const std::string& what, const std::string& before) {
  std::fprintf(stderr, "profile: %s\n--- file before ---\n%s\n--- file after ---\n%s\n", what.c_str(),
               before.c_str(), ReadRaw().c_str());
  std::abort();
}

// Reads a key through a buffer of the given size, checking the contract on the way:
// the count equals the text's length, fits the buffer and the text is terminated.
std::u16string Read(const std::string& section, const std::string& key, const std::string& fallback, DWORD size,
                    const std::string& before) {
  std::vector<WCHAR> buffer(size + 8, u'#');
  const std::u16string file = Widen(FilePath());
  const DWORD count = GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(fallback).c_str(),
                                               buffer.data(), size, file.c_str());
  if (count >= size) Fail("count " + std::to_string(count) + " does not fit the buffer", before);
  if (buffer[count] != 0) Fail("value not terminated at its count", before);
  for (size_t i = size; i < buffer.size(); ++i)
    if (buffer[i] != u'#') Fail("wrote past the buffer", before);
  return std::u16string(buffer.data(), count);
}

void Write(const std::string& section, const std::string& key, const std::string& value) {
  WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                             Widen(FilePath()).c_str());
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Name(FuzzedDataProvider& input) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.";
  std::string name;
  const size_t length = input.ConsumeIntegralInRange<size_t>(1, 12);
  for (size_t i = 0; i < length; ++i) name.push_back(alphabet[input.ConsumeIntegralInRange<size_t>(0, 63)]);
  return name;
}

// Values may hold inner spaces, commas and dashes; no leading or trailing space, no
// quotes, since the reader may trim or unquote those as Windows does.
std::string Value(FuzzedDataProvider& input) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_., -";
  std::string value;
  const size_t length = input.ConsumeIntegralInRange<size_t>(0, 40);
  for (size_t i = 0; i < length; ++i) value.push_back(alphabet[input.ConsumeIntegralInRange<size_t>(0, 65)]);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(value.begin());
  return value;
}

void AnyBytes(FuzzedDataProvider& input) {
  const std::string before = input.ConsumeRemainingBytesAsString();
  WriteRaw(before);
  for (const char* key : {"Mode", "Percent", "Orientation", "PageBorder"}) {
    Read("Scaling", key, "dflt", 32, before);
    Read("Scaling", key, "", 1, before);
  }
  GetPrivateProfileIntW(u"Scaling", u"PageBorder", 0, Widen(FilePath()).c_str());

  const char* written[][2] = {{"Mode", "custom"}, {"Percent", "85,5"}, {"Orientation", "auto"}, {"PageBorder", "1"}};
  for (auto& kv : written) Write("Scaling", kv[0], kv[1]);
  for (auto& kv : written)
    if (Read("Scaling", kv[0], "dflt", 32, before) != Widen(kv[1]))
      Fail(std::string("Scaling/") + kv[0] + " does not read back as written", before);
  if (GetPrivateProfileIntW(u"Scaling", u"PageBorder", 0, Widen(FilePath()).c_str()) != 1)
    Fail("PageBorder does not read back as 1", before);
}

void Generated(FuzzedDataProvider& input) {
  const std::string newline = input.ConsumeBool() ? "\r\n" : "\n";
  std::vector<std::string> sectionOrder;
  std::map<std::string, std::string> sectionNames;                  // lower case -> as written
  std::map<std::string, std::map<std::string, std::string>> model;  // lower section -> lower key -> value
  std::map<std::string, std::string> keyNames;                      // lower section/key -> key as written
  std::vector<std::string> comments;
  std::string text;

  const size_t sections = input.ConsumeIntegralInRange<size_t>(0, 5);
  for (size_t s = 0; s < sections; ++s) {
    std::string section = Name(input);
    if (sectionNames.count(Lower(section))) continue;
    sectionNames[Lower(section)] = section;
    sectionOrder.push_back(section);
    text += "[" + section + "]" + newline;
    const size_t keys = input.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t k = 0; k < keys; ++k) {
      switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
          text += newline;
          continue;
        case 1: {
          std::string comment = ";" + Value(input);
          comments.push_back(comment);
          text += comment + newline;
          continue;
        }
        default:
          break;
      }
      std::string key = Name(input);
      if (model[Lower(section)].count(Lower(key))) continue;
      std::string value = Value(input);
      model[Lower(section)][Lower(key)] = value;
      keyNames[Lower(section) + "/" + Lower(key)] = key;
      text += key + "=" + value + newline;
    }
  }
  WriteRaw(text);

  auto checkAll = [&](const std::string& stage) {
    for (auto& [section, keys] : model)
      for (auto& [key, value] : keys) {
        const std::string& name = keyNames[section + "/" + key];
        if (Read(sectionNames[section], name, "<missing>", 256, text) != Widen(value))
          Fail(stage + ": " + sectionNames[section] + "/" + name + " does not read \"" + value + "\"", text);
        // Through the library's 32-character buffer the value is cut to 31 characters.
        if (Read(sectionNames[section], name, "<missing>", 32, text) != Widen(value.substr(0, 31)))
          Fail(stage + ": " + name + " is not cut to 31 characters", text);
      }
  };
  checkAll("before writing");
  if (Read("NoSuchSection", "Key", "fallback", 32, text) != u"fallback") Fail("missing section ignores the default", text);

  // One write: to an existing or a new section, an existing or a new key.
  std::string section = "Scaling";
  if (!sectionOrder.empty() && input.ConsumeBool())
    section = sectionOrder[input.ConsumeIntegralInRange<size_t>(0, sectionOrder.size() - 1)];
  std::string key = Name(input);
  if (input.ConsumeBool() && !model[Lower(section)].empty()) {
    auto it = model[Lower(section)].begin();
    std::advance(it, input.ConsumeIntegralInRange<size_t>(0, model[Lower(section)].size() - 1));
    key = keyNames[Lower(section) + "/" + it->first];
    // Windows matches names without regard to case; write it in another case now and then.
    if (input.ConsumeBool()) key = Lower(key);
  }
  const std::string value = Value(input);
  if (!sectionNames.count(Lower(section))) sectionNames[Lower(section)] = section;
  if (!keyNames.count(Lower(section) + "/" + Lower(key))) keyNames[Lower(section) + "/" + Lower(key)] = key;
  model[Lower(section)][Lower(key)] = value;
  Write(section, key, value);

  checkAll("after writing " + section + "/" + key);
  const std::string after = ReadRaw();
  for (const std::string& comment : comments)
    if (after.find(comment) == std::string::npos) Fail("comment line \"" + comment + "\" lost", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool())
    Generated(input);
  else
    AnyBytes(input);
  return 0;
}
