#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_process.h"
#include "tests/platform/utf16_calls.h"
#include "tests/wine.h"

#if !defined(_WIN32)
#include "platform/com/fault.h"
#endif

namespace {

std::string ReadAll(HANDLE h) {
  std::string out;
  char chunk[7];  // small on purpose: the read loop must keep going
  DWORD n = 0;
  while (ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n) out.append(chunk, n);
  return out;
}

TEST(Win32File, CreateAlwaysTruncatesAndOpenExistingReads) {
  TempFolder dir;
  dir.Write("a.txt", "old contents that are long");
  std::u16string path = dir.Windows("a.txt");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "new", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(dir.Read("a.txt"), "new");

  h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "new");
  DWORD n = 9;
  char c;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));  // end of file: success with nothing read
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
}

TEST(Win32File, FailuresSetWindowsErrors) {
  TempFolder dir;
  struct Case {
    std::u16string path;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {dir.Windows("missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {dir.Windows("no\\such\\folder.txt"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {dir.Windows("no\\such.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {dir.Windows(), OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder
      {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileW(c.path.c_str(), GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << std::string(c.path.begin(), c.path.end());
  }
  dir.Write("exists", "x");
  EXPECT_EQ(CreateFileW(dir.Windows("exists").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

#if !defined(_WIN32)
// Fault injection and file names in UTF-8 on disk are the stand-in's.
TEST(Win32File, InjectedFaultsFailWithTheirError) {
  TempFolder dir;
  std::u16string path = dir.Windows("trace.txt");
  qp::fault::Reset();
  qp::fault::Inject("CreateFileW", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 2, path);
  HANDLE first = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  CloseHandle(first);
  SetLastError(0);
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  qp::fault::Inject("WriteFile", E_ABORT);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD n = 7;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(E_ABORT));  // not a Win32 code: the HRESULT itself
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
  EXPECT_EQ(dir.Read("trace.txt"), "");  // a failed call does nothing
  EXPECT_EQ(qp::fault::CallCount("CreateFileW", path), 3);
  qp::fault::Reset();
}

TEST(Win32File, NonAsciiNamesAreUtf8OnDisk) {
  TempFolder dir;
  std::u16string path = dir.Windows() + u"\\Gr\u00FC\u00DFe \U0001F600.txt";
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80.txt"));
}
#endif

TEST(Win32File, InvalidHandlesAreRefused) {
  HANDLE made_up = reinterpret_cast<HANDLE>(uintptr_t(0x7777));
  for (HANDLE h : {HANDLE(nullptr), INVALID_HANDLE_VALUE, made_up}) {
    // INVALID_HANDLE_VALUE is also the current process's pseudo handle, whose close
    // succeeds and does nothing; no file can be written through it.
    SetLastError(0);
    EXPECT_EQ(CloseHandle(h), h == INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), h == INVALID_HANDLE_VALUE ? 0u : DWORD(ERROR_INVALID_HANDLE));
    DWORD n;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // A closed handle stays invalid.
  TempFolder dir;
  HANDLE h = CreateFileW(dir.Windows("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32File, AttributesAndFolders) {
  TempFolder dir;
  dir.Write("file", "x");
  EXPECT_EQ(GetFileAttributesW(dir.Windows("file").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(dir.Windows().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(dir.Windows("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(dir.Windows("none\\deeper").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  std::u16string sub = dir.Windows("quorbelPDF");
  EXPECT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesW(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // One level only.
  EXPECT_FALSE(CreateDirectoryW(dir.Windows("a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  EXPECT_TRUE(DeleteFileW(dir.Windows("file").c_str()));
  EXPECT_FALSE(DeleteFileW(dir.Windows("file").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Without the "\\?\" prefix a file's full path has at most 259 characters, a new folder's 247;
// a relative path counts the current folder in.
TEST(Win32File, PathsLongerThanWindowsTakesFailAsTooLong) {
  QP_SKIP_ON_WINE("it has no MAX_PATH limit");
  TempFolder dir;
  const std::string fits = dir.NameOfLength(259), tooLong = dir.NameOfLength(260);
  const std::u16string fitsPath = dir.Windows(fits), longPath = dir.Windows(tooLong);
  ASSERT_EQ(fitsPath.size(), 259u);
  ASSERT_EQ(longPath.size(), 260u);
  auto create = [](const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  EXPECT_TRUE(create(fitsPath));
  EXPECT_FALSE(create(longPath));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / tooLong));

  dir.Write(tooLong, "x");  // made behind Windows' back: still out of reach by that name
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(longPath.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(longPath.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / tooLong));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"v", longPath.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(dir.Read(tooLong), "x");
  dir.Write(tooLong, "[S]\r\nK=stored\r\n");
  char16_t value[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"default", value, 16, longPath.c_str()), 7u);
  EXPECT_EQ(std::u16string(value), u"default");
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"K", 5, longPath.c_str()), 5u);

  // The prefix lifts the limit.
  const std::u16string prefixed = u"\\\\?\\" + longPath;
  EXPECT_EQ(GetFileAttributesW(prefixed.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(create(prefixed));
  EXPECT_TRUE(DeleteFileW(prefixed.c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / tooLong));

  // Folders stop 12 characters earlier.
  const std::u16string folderFits = dir.Windows(dir.NameOfLength(247)), folderLong = dir.Windows(dir.NameOfLength(248));
  EXPECT_TRUE(CreateDirectoryW(folderFits.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(folderLong.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(std::string(folderLong.begin(), folderLong.end()))));

  // A relative name is measured with the current folder before it.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path() / std::string(200, 'd'));
  const std::u16string shortName(259 - std::filesystem::current_path().string().size() - 1, u'f');
  const bool relativeFits = create(shortName);
  const bool relativeLong = create(shortName + u"g");
  const DWORD relativeError = GetLastError();
  std::filesystem::current_path(before);
  EXPECT_TRUE(relativeFits);
  EXPECT_FALSE(relativeLong);
  EXPECT_EQ(relativeError, ERROR_FILENAME_EXCED_RANGE);
}

// Appending opens from many threads, one open-write-close per record, as the trace
// log does: every record must land whole and none may be lost.
TEST(Win32File, AppendFromManyWritersNeverTearsARecord) {
  QP_SKIP_ON_WINE("appends through separate FILE_APPEND_DATA handles race there, so records are lost");
  TempFolder dir;
  std::u16string path = dir.Windows("log.txt");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  constexpr int kThreads = 8, kRecords = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i) {
        std::string record = "T" + std::to_string(t) + ":" + std::to_string(i) + ":" + std::string(200, char('a' + t)) + "\n";
        HANDLE a = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (a == INVALID_HANDLE_VALUE) continue;
        DWORD n = 0;
        WriteFile(a, record.data(), DWORD(record.size()), &n, nullptr);
        CloseHandle(a);
      }
    });
  for (auto& t : threads) t.join();

  std::string all = dir.Read("log.txt");
  std::map<int, int> next;  // per thread, records must also keep their order
  size_t start = 0, lines = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    std::string line = all.substr(start, end - start);
    int t = -1, i = -1;
    ASSERT_EQ(sscanf(line.c_str(), "T%d:%d:", &t, &i), 2) << line;
    EXPECT_EQ(line.substr(line.size() - 200), std::string(200, char('a' + t))) << "torn record";
    EXPECT_EQ(i, next[t]++);
    start = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, size_t(kThreads * kRecords));

  // Append-only access writes at the end even into an existing file.
  HANDLE a = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD n;
  WriteFile(a, "END", 3, &n, nullptr);
  CloseHandle(a);
  std::string after = dir.Read("log.txt");
  EXPECT_EQ(after.substr(after.size() - 3), "END");
  EXPECT_EQ(after.size(), all.size() + 3);
}

// Share modes as Windows checks them: a second open fails with ERROR_SHARING_VIOLATION
// when the first does not share an access it asks for, or has an access the second
// does not share. Append data counts as write access; an open with no data access is
// not checked.
TEST(Win32File, ShareModesRefuseWhatAnOpenHandleDoesNotShare) {
  TempFolder dir;
  dir.Write("f.txt", "keep");
  const std::u16string path = dir.Windows("f.txt");
  constexpr DWORD R = FILE_SHARE_READ, W = FILE_SHARE_WRITE;
  struct Case {
    const char* what;
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool refused;
  } cases[] = {
      {"a restart sharing only read, then a line", GENERIC_WRITE, R, FILE_APPEND_DATA, R | W, true},
      {"a line, then a restart sharing only read", FILE_APPEND_DATA, R | W, GENERIC_WRITE, R, true},
      {"two lines", FILE_APPEND_DATA, R | W, FILE_APPEND_DATA, R | W, false},
      {"a restart sharing both, then a line", GENERIC_WRITE, R | W, FILE_APPEND_DATA, R | W, false},
      {"two readers sharing read", GENERIC_READ, R, GENERIC_READ, R, false},
      {"a reader sharing read, then a writer", GENERIC_READ, R, GENERIC_WRITE, R | W, true},
      {"a reader sharing both, then a writer sharing read", GENERIC_READ, R | W, GENERIC_WRITE, R, false},
      {"a reader sharing only write, then a reader", GENERIC_READ, W, GENERIC_READ, R | W, true},
      {"a writer, then a reader sharing only write", GENERIC_WRITE, R | W, GENERIC_READ, W, false},
      {"a reader and writer sharing nothing, then an open without data access", GENERIC_READ | GENERIC_WRITE, 0, 0, 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE first = CreateFileW(path.c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(ERROR_SUCCESS);
    HANDLE second = CreateFileW(path.c_str(), c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second == INVALID_HANDLE_VALUE, c.refused);
    if (c.refused) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
  }

  // A refused truncation leaves the file as it was; the claim holds until the last
  // handle of the open, a duplicate included, is closed.
  HANDLE line = CreateFileW(path.c_str(), FILE_APPEND_DATA, R | W, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(line, INVALID_HANDLE_VALUE);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), line, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(line);
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, R, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(dir.Read("f.txt"), "keep");
  CloseHandle(copy);
  HANDLE restart = CreateFileW(path.c_str(), GENERIC_WRITE, R, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(restart, INVALID_HANDLE_VALUE);
  CloseHandle(restart);
  EXPECT_EQ(dir.Read("f.txt"), "");
}

// The child's part of the test below: holds the file open for writing, sharing only
// read, until its starter lets it go.
constexpr const char* kHoldingChild = "QP_SHARE_HOLDING_FILE";

TEST(Win32FileHoldingProcess, HoldsTheFileUntilLetGo) {
  const char* file = std::getenv(kHoldingChild);
  if (!file) GTEST_SKIP() << "run by ShareModesHoldBetweenProcesses";
  const std::u16string path(file, file + std::char_traits<char>::length(file));
  HANDLE held = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  HANDLE marker = CreateFileW((path + u".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(marker, INVALID_HANDLE_VALUE);
  CloseHandle(marker);
  qp_test::WaitForGo();
  CloseHandle(held);
}

TEST(Win32File, ShareModesHoldBetweenProcesses) {
  TempFolder dir;
  dir.Write("f.txt", "keep");
  std::string path;
  for (char16_t c : dir.Windows("f.txt")) path += static_cast<char>(c);
  qp_test::TestProcess child("Win32FileHoldingProcess.HoldsTheFileUntilLetGo",
                             {std::string(kHoldingChild) + "=" + path});
  ASSERT_TRUE(child.Started());
  // Until the child holds the file (a wait for its marker, bounded by the child's end).
  const std::filesystem::path marker = dir.Path() / "f.txt.held";
  while (!std::filesystem::exists(marker) && !child.Ended()) Sleep(1);
  ASSERT_TRUE(std::filesystem::exists(marker));

  const std::u16string wide = dir.Windows("f.txt");
  EXPECT_EQ(CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  HANDLE reader = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

  child.Go();
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
  HANDLE line = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  EXPECT_NE(line, INVALID_HANDLE_VALUE);
  if (line != INVALID_HANDLE_VALUE) CloseHandle(line);
}

}  // namespace
