#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/platform/utf16_calls.h"
#include "tests/wine.h"
#include "tests/support/temp_folder.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include <cstdlib>

#include "platform/com/fault.h"
#include "tests/support/test_process.h"
#endif

namespace {

std::string Utf16Le(const std::string& ascii) {
  std::string out("\xFF\xFE", 2);
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

class Profile : public ::testing::Test {
 protected:
  std::u16string Path() const { return dir.Windows("printing.ini"); }
  std::u16string Read(const char16_t* section, const char16_t* key, DWORD size = 64, DWORD* count = nullptr) const {
    char16_t buffer[512];
    DWORD n = GetPrivateProfileStringW(section, key, u"<default>", buffer, size, Path().c_str());
    if (count) *count = n;
    return buffer;
  }
  BOOL Write(const char16_t* section, const char16_t* key, const char16_t* value) const {
    return WritePrivateProfileStringW(section, key, value, Path().c_str());
  }
  TempFolder dir;
};

const std::string kMixed =
    "; quorbel settings\r\n"
    "[Other]\r\n"
    "Mode=keep me\r\n"
    "\r\n"
    "[Scaling]\r\n"
    "  Mode = fit  \r\n"
    "; a comment inside\r\n"
    "Orientation=auto\r\n"
    "\r\n"
    "[Last]\r\n"
    "x=1\r\n";

TEST_F(Profile, WritesInPlaceAndLeavesEveryOtherLineAlone) {
  QP_SKIP_ON_WINE("it rewrites the whole file, without blank lines");
  dir.Write("printing.ini", kMixed);
  ASSERT_TRUE(Write(u"Scaling", u"Mode", u"custom"));
  std::string expected = kMixed;
  expected.replace(expected.find("  Mode = fit  "), 14, "Mode=custom");
  EXPECT_EQ(dir.Read("printing.ini"), expected);

  // A new key goes after the section's last line of content, before the blank line.
  ASSERT_TRUE(Write(u"scaling", u"Percent", u"50,5"));
  expected.insert(expected.find("\r\n\r\n[Last]") + 2, "Percent=50,5\r\n");
  EXPECT_EQ(dir.Read("printing.ini"), expected);

  // A new section goes at the end.
  ASSERT_TRUE(Write(u"New", u"k", u"v"));
  expected += "[New]\r\nk=v\r\n";
  EXPECT_EQ(dir.Read("printing.ini"), expected);

  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"custom");
  EXPECT_EQ(Read(u"Other", u"Mode"), u"keep me");
  EXPECT_EQ(Read(u"Scaling", u"Percent"), u"50,5");

  // A null value deletes the key; a null key the whole section.
  ASSERT_TRUE(Write(u"Scaling", u"Percent", nullptr));
  expected.erase(expected.find("Percent=50,5\r\n"), 14);
  EXPECT_EQ(dir.Read("printing.ini"), expected);
  ASSERT_TRUE(Write(u"Other", nullptr, nullptr));
  expected.erase(expected.find("[Other]"), std::string("[Other]\r\nMode=keep me\r\n\r\n").size());
  EXPECT_EQ(dir.Read("printing.ini"), expected);
  EXPECT_EQ(Read(u"Other", u"Mode"), u"<default>");
}

TEST_F(Profile, NewFileIsUtf8WithCrlf) {
  ASSERT_TRUE(Write(u"Scaling", u"Mode", u"fit"));
  ASSERT_TRUE(Write(u"Scaling", u"Percent", u"100"));
  EXPECT_EQ(dir.Read("printing.ini"), "[Scaling]\r\nMode=fit\r\nPercent=100\r\n");
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // A missing folder is not created.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", dir.Windows("none\\printing.ini").c_str()));
}

TEST_F(Profile, KeepsUtf16AndLfAndAMissingLastNewline) {
  QP_SKIP_ON_WINE("it rewrites the whole file with CRLF line endings");
  dir.Write("printing.ini", Utf16Le("[Scaling]\nMode=fit\n[B]\nk=v"));
  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"fit");
  EXPECT_EQ(Read(u"B", u"k"), u"v");
  ASSERT_TRUE(Write(u"Scaling", u"Mode", u"actual"));
  ASSERT_TRUE(Write(u"B", u"n", u"\u00E9"));
  std::string expected = Utf16Le("[Scaling]\nMode=actual\n[B]\nk=v\nn=");
  expected += std::string("\xE9\0", 2);
  EXPECT_EQ(dir.Read("printing.ini"), expected);
  EXPECT_EQ(Read(u"B", u"n"), u"\u00E9");
}

TEST_F(Profile, ReadsTheEncodingsAndLineEndings) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8 crlf", "[Scaling]\r\nMode=custom\r\n"},
      {"utf8 bom lf", "\xEF\xBB\xBF[Scaling]\nMode=custom\n"},
      {"no final newline", "[Scaling]\nMode=custom"},
      {"utf16 bom crlf", Utf16Le("[Scaling]\r\nMode=custom\r\n")},
      {"case and spaces", "  [ sCaLiNg ]  \r\nmode\t=  custom \t\r\n"},
      {"quoted", "[Scaling]\nMode=\"custom\"\n"},
      {"first of two", "[Scaling]\nMode=custom\nMode=fit\n[Scaling]\nMode=actual\n"},
  };
  for (const Case& c : cases) {
    dir.Write("printing.ini", c.bytes);
    EXPECT_EQ(Read(u"Scaling", u"Mode"), u"custom") << c.name;
  }
}

TEST_F(Profile, DefaultsAndTheCutToTheBuffer) {
  DWORD n = 0;
  EXPECT_EQ(Read(u"Scaling", u"Mode", 64, &n), u"<default>");  // no file
  EXPECT_EQ(n, 9u);
  dir.Write("printing.ini", "[Scaling]\nPercent=" + std::string(40, '7') + "\nEmpty=\n");
  EXPECT_EQ(Read(u"Scaling", u"Percent", 32, &n), std::u16string(31, u'7'));
  EXPECT_EQ(n, 31u);
  EXPECT_EQ(Read(u"Scaling", u"Empty", 32, &n), u"");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"<default>");   // missing key
  EXPECT_EQ(Read(u"Other", u"Percent"), u"<default>");  // missing section
  EXPECT_EQ(Read(u"Scaling", u"Mode", 4, &n), u"<de");  // the default is cut too
  EXPECT_EQ(n, 3u);
}

#if !defined(_WIN32)
// The file is opened as CreateFileW opens files: a fault aimed at its path leaves it
// unread and unwritten, and one aimed at another file does not touch it.
TEST_F(Profile, ACreateFileFaultAimedAtTheFileKeepsItClosed) {
  dir.Write("printing.ini", "[Scaling]\r\nMode=custom\r\nPageBorder=1\r\n");
  qp::fault::Inject("CreateFileW", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 1, Path(), 1 << 20);
  qp::fault::Inject("CreateFileW", E_FAIL, 1, dir.Windows("other.ini"), 1 << 20);
  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"<default>");
  EXPECT_EQ(GetPrivateProfileIntW(u"Scaling", u"PageBorder", 7, Path().c_str()), 7u);
  SetLastError(0);
  EXPECT_FALSE(Write(u"Scaling", u"Mode", u"fit"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(dir.Read("printing.ini"), "[Scaling]\r\nMode=custom\r\nPageBorder=1\r\n");
  EXPECT_EQ(qp::fault::CallCount("CreateFileW", Path()), 3);
  qp::fault::Reset();
  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"custom");
}
#endif

// Windows converts the value as RtlUnicodeStringToInteger does (base prefixes, modulo
// 2^32, 0 for a text without digits); only a missing or empty value gives the default.
TEST_F(Profile, IntegerReads) {
  dir.Write("printing.ini",
            "[Scaling]\nA=1\nB=0\nC=2\nD=yes\nE= 12abc\nF=-3\nG=\nH=+7\nI=99999999999\nJ=4294967296\n"
            "K=0x10\nL=0b11\nM=0o17\nN=0X1F\nO=010\nP=--3\nQ=-\nR=1" + std::string(28, '0') + "5\n");
  struct Case {
    const char16_t* key;
    UINT expected;
  } cases[] = {
      {u"A", 1},          {u"B", 0},  {u"C", 2},  {u"D", 0},  {u"E", 12},         {u"F", UINT(-3)},
      {u"G", 42},         {u"H", 7},  {u"I", 1215752191u},    {u"J", 0},          {u"K", 16},
      {u"L", 3},          {u"M", 15}, {u"N", 0},  {u"O", 10}, {u"P", 0},          {u"Q", 0},
      {u"R", 268435456u},  // only 29 characters are read: 10^28 modulo 2^32
      {u"Missing", 42},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileIntW(u"Scaling", c.key, 42, Path().c_str()), c.expected)
        << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
  EXPECT_EQ(GetPrivateProfileIntW(u"Scaling", u"A", 5, dir.Windows("missing.ini").c_str()), 5u);
}

TEST_F(Profile, GarbageReadsAsDefaults) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += char((i * 131) % 256);
  garbage += "\n" + std::string(200000, 'x') + "\n[\n]=\n=\n[Scaling\nMode=fit\n\xFF\xFE\xC0\x80=\x00\n";
  dir.Write("printing.ini", garbage);
  EXPECT_EQ(Read(u"Nothing", u"Mode"), u"<default>");
  EXPECT_EQ(GetPrivateProfileIntW(u"Nothing", u"Mode", 3, Path().c_str()), 3u);
  // An unclosed header still names its section.
  QP_SKIP_ON_WINE("it ignores an unclosed section header, rewrites the whole file on a write and keeps the "
                  "last byte of an odd UTF-16 file");
  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"fit");
  // A write into such a file changes only its own line.
  ASSERT_TRUE(Write(u"Scaling", u"Mode", u"actual"));
  std::string expected = garbage;
  expected.replace(expected.find("Mode=fit"), 8, "Mode=actual");
  EXPECT_EQ(dir.Read("printing.ini"), expected);

  dir.Write("odd.ini", Utf16Le("[S]\nk=v\n") + "A");  // odd byte count
  char16_t buffer[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, 8, dir.Windows("odd.ini").c_str()), 1u);
  // The half character at the end is dropped, so what is written after it reads back.
  EXPECT_TRUE(WritePrivateProfileStringW(u"T", u"m", u"w", dir.Windows("odd.ini").c_str()));
  EXPECT_EQ(GetPrivateProfileStringW(u"T", u"m", u"", buffer, 8, dir.Windows("odd.ini").c_str()), 1u);
  EXPECT_EQ(std::u16string(buffer), u"w");
  EXPECT_EQ(dir.Read("odd.ini"), Utf16Le("[S]\nk=v\n[T]\nm=w\n"));
}

TEST_F(Profile, ConcurrentWritersLoseNoKey) {
  dir.Write("printing.ini", kMixed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::u16string key = u"K" + std::u16string(1, char16_t(u'a' + t)) + std::u16string(1, char16_t(u'0' + i));
        Write(u"Scaling", key.c_str(), u"v");
      }
    });
  for (auto& t : threads) t.join();
  char16_t buffer[1024];
  DWORD n = GetPrivateProfileStringW(u"Scaling", nullptr, u"", buffer, 1024, Path().c_str());
  int keys = 0;
  for (DWORD i = 0; i < n; ++i) keys += buffer[i] == 0;
  EXPECT_EQ(keys, 2 + 40);  // Mode and Orientation, and every key written
  EXPECT_EQ(Read(u"Last", u"x"), u"1");
}

#if !defined(_WIN32)
// Two viewers running at once share the library's settings file: two processes each
// write their own keys into one section, all at once, and none is lost.
constexpr int kKeysPerProcess = 300;
constexpr const char* kWriterFile = "QP_PROFILE_WRITER_FILE";
constexpr const char* kWriterName = "QP_PROFILE_WRITER_NAME";

std::u16string WriterKey(const std::string& writer, int i) {
  const std::string key = "K" + writer + std::to_string(i);
  return std::u16string(key.begin(), key.end());
}

// The child's part: writes its keys into the file its starter named.
TEST(ProfileWriterProcess, WritesItsKeys) {
  const char* file = std::getenv(kWriterFile);
  const char* name = std::getenv(kWriterName);
  if (!file || !name) GTEST_SKIP() << "run by TwoProcessesWritingAtOnceLoseNoKey";
  const std::u16string path(file, file + std::char_traits<char>::length(file));
  qp_test::WaitForGo();
  for (int i = 0; i < kKeysPerProcess; ++i)
    ASSERT_TRUE(WritePrivateProfileStringW(u"Scaling", WriterKey(name, i).c_str(), u"v", path.c_str())) << i;
}

TEST_F(Profile, TwoProcessesWritingAtOnceLoseNoKey) {
  dir.Write("printing.ini", kMixed);
  std::string path;
  for (char16_t c : Path()) path += static_cast<char>(c);
  std::vector<std::unique_ptr<qp_test::TestProcess>> writers;
  for (const char* name : {"a", "b"}) {
    writers.push_back(std::make_unique<qp_test::TestProcess>(
        "ProfileWriterProcess.WritesItsKeys",
        std::vector<std::string>{std::string(kWriterFile) + "=" + path, std::string(kWriterName) + "=" + name}));
    ASSERT_TRUE(writers.back()->Started());
  }
  // Meanwhile the user changes the percentage here, over and over.
  for (auto& writer : writers) writer->Go();
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(Write(u"Scaling", u"Percent", i % 2 ? u"50" : u"5"));
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(std::chrono::seconds(120)), 0);

  int lost = 0;
  for (const char* name : {"a", "b"})
    for (int i = 0; i < kKeysPerProcess; ++i) lost += Read(u"Scaling", WriterKey(name, i).c_str()) != u"v";
  EXPECT_EQ(lost, 0) << "keys lost of " << 2 * kKeysPerProcess;
  EXPECT_EQ(Read(u"Scaling", u"Percent"), u"50");
  EXPECT_EQ(Read(u"Scaling", u"Mode"), u"fit");
  EXPECT_EQ(Read(u"Last", u"x"), u"1");
  // Nothing but the settings file is left in its folder.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}
#endif

#if !defined(_WIN32)
// A write that leaves the file's bytes as they are does not replace the file (each
// replacement is flushed to disk, and a dialog saves its unchanged settings on every
// Print); one that changes a byte does.
TEST_F(Profile, AWriteThatChangesNothingLeavesTheFileAlone) {
  dir.Write("printing.ini", kMixed);
  const std::string path = (dir.Path() / "printing.ini").string();
  auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  struct Case {
    const char16_t* key;
    const char16_t* value;  // null deletes
    bool replaced;
  } cases[] = {
      {u"Orientation", u"auto", false},      // the value it has
      {u"Missing", nullptr, false},          // nothing to delete
      {u"Orientation", u"portrait", true},   // a new value
      {u"Orientation", u"portrait", false},  // and again
      {u"Percent", u"100", true},            // a new key
      {u"Mode", u"fit", true},               // its line loses the spaces around the value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    const ino_t before = inode();
    ASSERT_NE(before, ino_t(0));
    EXPECT_TRUE(Write(u"Scaling", c.key, c.value));
    EXPECT_EQ(inode() != before, c.replaced);
    if (c.value) {
      EXPECT_EQ(Read(u"Scaling", c.key), c.value);
    }
  }
  EXPECT_EQ(Read(u"Other", u"Mode"), u"keep me");
}
#endif

TEST_F(Profile, BadArguments) {
  char16_t buffer[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", nullptr, 8, Path().c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", buffer, 0, Path().c_str()), 0u);
  // No file name means win.ini, which holds no such section: the default.
  EXPECT_EQ(GetPrivateProfileStringW(u"quorbel-none", u"k", u"d", buffer, 8, nullptr), 1u);
  EXPECT_EQ(std::u16string(buffer), u"d");
  EXPECT_EQ(GetPrivateProfileIntW(nullptr, u"k", 9, Path().c_str()), 9u);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", Path().c_str()));
#if !defined(_WIN32)
  // The stand-in has no win.ini to write to; Windows writes the key there.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", nullptr));
#endif
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "printing.ini"));
}

TEST_F(Profile, ListsSectionAndKeyNames) {
  dir.Write("printing.ini", "[A]\nx=1\ny=2\n[B]\n");
  char16_t buffer[16];
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 16, Path().c_str());
  EXPECT_EQ(std::u16string(buffer, n + 1), std::u16string(u"A\0B\0\0", 5));
  n = GetPrivateProfileStringW(u"a", nullptr, u"", buffer, 16, Path().c_str());
  EXPECT_EQ(std::u16string(buffer, n + 1), std::u16string(u"x\0y\0\0", 5));
}

}  // namespace
