#include "base/trace_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/settings/local_app_data.h"
#include "tests/support/test_process.h"
#include "tests/wine.h"

namespace {

using qp_test::DecodeUtf16Le;
using qp_test::LocalAppDataTest;
using qp_test::ReadBytes;
using qp_test::Widen;

const std::u16string kHeader = u"tick\tevent\tmode\tpercent\thresult\r\n";

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// The file's lines, each with its CRLF. Fails the test if the text does not end in one.
std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) {
      ADD_FAILURE() << "unterminated last line: " << Narrow(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end + 2 - start));
    start = end + 2;
  }
  return lines;
}

// The five fields of a whole line (its CRLF removed from the last), or nothing when the
// line is not tick, three free texts and an upper-case eight-digit HRESULT.
std::vector<std::string> Fields(const std::string& line) {
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return {};
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start, line.size() - 2 - start));
  if (fields.size() != 5) return {};
  const std::string& tick = fields[0];
  if (tick.empty() || tick.find_first_not_of("0123456789") != std::string::npos || (tick[0] == '0' && tick.size() > 1))
    return {};
  const std::string& hr = fields[4];
  if (hr.size() != 10 || hr.compare(0, 2, "0x") != 0 || hr.find_first_not_of("0123456789ABCDEF", 2) != std::string::npos)
    return {};
  for (const std::string& field : fields)
    if (field.find_first_of("\r\n") != std::string::npos) return {};
  return fields;
}

size_t DecimalDigits(ULONGLONG n) { return std::to_string(n).size(); }

class TraceLogTest : public LocalAppDataTest {
 protected:
  std::filesystem::path LogPath(const std::filesystem::path& folder) const {
    return folder / "quorbelPDF" / "logs" / "scaling-trace.txt";
  }
  std::filesystem::path LogPath() const { return LogPath(root_); }
  std::vector<std::u16string> Lines(const std::filesystem::path& path) const {
    return SplitLines(DecodeUtf16Le(ReadBytes(path)));
  }
  std::vector<std::u16string> Lines() const { return Lines(LogPath()); }
};

TEST_F(TraceLogTest, RestartWritesTheHeaderAloneInUtf16LeWithoutBom) {
  RestartTraceLog();
  TraceEvent(u"refresh", u"fit", u"100", S_OK);
  RestartTraceLog();  // truncates what the earlier start wrote

  const std::string bytes = ReadBytes(LogPath());
  ASSERT_EQ(bytes.size(), 66u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("t\0i\0", 4));  // no byte-order mark, low byte first
  EXPECT_EQ(DecodeUtf16Le(bytes), kHeader);
}

TEST_F(TraceLogTest, LinesHoldFiveFieldsWithEmptyFieldsForNullTextsAndUpperCaseHresults) {
  RestartTraceLog();
  const ULONGLONG before = GetTickCount64();
  TraceEvent(u"set-scaling-queued", u"custom", u"85.50", S_OK);
  TraceEvent(u"ui-thread-refresh-stale-pages", nullptr, nullptr, E_UNEXPECTED);
  TraceEvent(nullptr, nullptr, nullptr, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  TraceEvent(u"refresh", u"actual", nullptr, E_INVALIDARG);
  const ULONGLONG after = GetTickCount64();

  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], kHeader);
  const std::u16string expectedTails[] = {
      u"\tset-scaling-queued\tcustom\t85.50\t0x00000000\r\n",
      u"\tui-thread-refresh-stale-pages\t\t\t0x8000FFFF\r\n",
      u"\t\t\t\t0x800705B4\r\n",
      u"\trefresh\tactual\t\t0x80070057\r\n",
  };
  for (size_t i = 0; i < 4; ++i) {
    const std::string line = Narrow(lines[i + 1]);
    const std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 5u) << line;
    EXPECT_GE(std::stoull(fields[0]), before);
    EXPECT_LE(std::stoull(fields[0]), after);
    EXPECT_EQ(line.substr(fields[0].size()), Narrow(expectedTails[i]));
  }
}

// Typed texts reach the fields as they are: a tab, CR or LF in one becomes a space, so that
// every line keeps its five fields and its one CRLF.
TEST_F(TraceLogTest, TabsAndLineBreaksInFieldsBecomeSpaces) {
  struct Case {
    std::u16string mode, percent, expectedMode, expectedPercent;
  } cases[] = {
      {u"custom", u"150\t", u"custom", u"150 "},
      {u"custom", u"\n55", u"custom", u" 55"},
      {u"custom", u"55\r\n", u"custom", u"55  "},
      {u"\tcu\rst\nom\t", u"\r", u" cu st om ", u" "},
      {u"a b", u"\t\t\t\t", u"a b", u"    "},
      {u"\r\n\r\n", u"", u"    ", u""},
  };
  RestartTraceLog();
  for (const Case& c : cases) TraceEvent(u"re\tfresh", c.mode.c_str(), c.percent.c_str(), E_INVALIDARG);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1 + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<std::string> fields = Fields(Narrow(lines[i + 1]));
    ASSERT_EQ(fields.size(), 5u) << Narrow(lines[i + 1]);
    EXPECT_EQ(fields[1], "re fresh");
    EXPECT_EQ(fields[2], Narrow(cases[i].expectedMode)) << i;
    EXPECT_EQ(fields[3], Narrow(cases[i].expectedPercent)) << i;
    EXPECT_EQ(fields[4], "0x80070057");
  }
}

TEST_F(TraceLogTest, AtMost512LinesFollowEachRestart) {
  RestartTraceLog();
  for (int i = 0; i < 513; ++i) TraceEvent((u"event-" + Widen(std::to_string(i))).c_str(), nullptr, nullptr, S_OK);
  std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 513u);  // the header and 512 lines
  EXPECT_NE(lines.back().find(u"\tevent-511\t"), std::u16string::npos);

  TraceEvent(u"still-capped", nullptr, nullptr, S_OK);
  EXPECT_EQ(Lines().size(), 513u);

  // Capped calls leave the count where it is, so it can never wrap round and let lines
  // through again, however long the process runs.
  EXPECT_EQ(TraceLineCount(), 512);

  RestartTraceLog();
  EXPECT_EQ(TraceLineCount(), 0);
  TraceEvent(u"after-restart", nullptr, nullptr, S_OK);
  lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(u"\tafter-restart\t"), std::u16string::npos);
}

TEST_F(TraceLogTest, LinesPast511CharactersAreDroppedButStillUseUpTheirNumber) {
  // A line is tick + event + 16 characters (four tabs, "0x", eight digits, CRLF). The
  // tick's width is taken before and after, in case it gains a digit meanwhile.
  std::vector<std::u16string> lines;
  std::u16string longest;
  for (int attempt = 0; attempt < 3; ++attempt) {
    RestartTraceLog();
    const size_t tickDigits = DecimalDigits(GetTickCount64());
    longest = std::u16string(511 - 16 - tickDigits, u'w');
    const std::u16string tooLong = longest + u"w";
    TraceEvent(longest.c_str(), nullptr, nullptr, S_OK);  // 511 characters: written
    TraceEvent(tooLong.c_str(), nullptr, nullptr, S_OK);  // 512: dropped
    TraceEvent(std::u16string(2000, u'x').c_str(), u"m", u"p", S_OK);
    if (DecimalDigits(GetTickCount64()) == tickDigits) break;
  }
  for (int i = 0; i < 600; ++i) TraceEvent(u"short", nullptr, nullptr, S_OK);

  lines = Lines();
  ASSERT_EQ(lines.size(), 1u + 1u + 509u);  // 512 numbers, of which two went to dropped lines
  EXPECT_EQ(lines[1].size(), 511u);
  EXPECT_NE(lines[1].find(u"\t" + longest + u"\t\t\t0x00000000\r\n"), std::u16string::npos);
  for (size_t i = 2; i < lines.size(); ++i) ASSERT_NE(lines[i].find(u"\tshort\t"), std::u16string::npos) << i;
}

TEST_F(TraceLogTest, RestartWithoutUsableLocalAppDataKeepsTheEarlierFileAndCount) {
  RestartTraceLog();
  for (int i = 0; i < 510; ++i) TraceEvent(u"before", nullptr, nullptr, S_OK);

  qp_test::UnsetLocalAppData();
  RestartTraceLog();
  TraceEvent(u"unset", nullptr, nullptr, S_OK);
  qp_test::SetLocalAppData(Widen(root_.string()) + u"/" + std::u16string(300, u'z'));
  RestartTraceLog();
  TraceEvent(u"too-long", nullptr, nullptr, S_OK);
  TraceEvent(u"capped", nullptr, nullptr, S_OK);

  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 513u);  // not truncated, no second header, the count went on
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_NE(lines[510].find(u"\tbefore\t"), std::u16string::npos);
  EXPECT_NE(lines[511].find(u"\tunset\t"), std::u16string::npos);
  EXPECT_NE(lines[512].find(u"\ttoo-long\t"), std::u16string::npos);
}

TEST_F(TraceLogTest, APathThatDoesNotFitIn260CharactersTurnsTracingOff) {
  // 225 characters of folder leave a path of exactly 259 characters; 226 do not fit.
  const std::string base = root_.string() + "/";
  const std::filesystem::path fits = base + std::string(225 - base.size(), 'f');
  const std::filesystem::path tooLong = base + std::string(226 - base.size(), 'g');
  std::filesystem::create_directory(fits);
  std::filesystem::create_directory(tooLong);

  qp_test::SetLocalAppData(Widen(fits.string()));
  RestartTraceLog();
  TraceEvent(u"fits", nullptr, nullptr, S_OK);
  ASSERT_EQ(Lines(LogPath(fits)).size(), 2u);

  qp_test::SetLocalAppData(Widen(tooLong.string()));
  RestartTraceLog();
  const LONG countWhenTurnedOff = TraceLineCount();
  TraceEvent(u"off", nullptr, nullptr, S_OK);
  EXPECT_EQ(TraceLineCount(), countWhenTurnedOff);  // while off, events are not even counted
  EXPECT_FALSE(std::filesystem::exists(tooLong / "quorbelPDF"));
  EXPECT_EQ(Lines(LogPath(fits)).size(), 2u);

  // Still off: a restart without the variable changes nothing, so nothing is written.
  qp_test::UnsetLocalAppData();
  RestartTraceLog();
  TraceEvent(u"still-off", nullptr, nullptr, S_OK);
  EXPECT_EQ(Lines(LogPath(fits)).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(tooLong / "quorbelPDF"));
}

TEST_F(TraceLogTest, AFileThatCouldNotBeCreatedStillTakesLinesOnceItExists) {
  // The folder does not exist, so neither the log folders nor the file can be made;
  // the path stays set all the same.
  const std::filesystem::path missing = root_ / "missing";
  qp_test::SetLocalAppData(Widen(missing.string()));
  RestartTraceLog();
  TraceEvent(u"lost", nullptr, nullptr, S_OK);
  EXPECT_FALSE(std::filesystem::exists(missing));

  qp_test::WriteBytes(LogPath(missing), "");
  TraceEvent(u"kept", nullptr, nullptr, S_OK);
  const std::vector<std::u16string> lines = Lines(LogPath(missing));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(u"\tkept\t"), std::u16string::npos);
}

TEST_F(TraceLogTest, DeletingTheFileStopsLinesUntilTheNextRestart) {
  RestartTraceLog();
  TraceEvent(u"first", nullptr, nullptr, S_OK);
  ASSERT_TRUE(std::filesystem::remove(LogPath()));
  TraceEvent(u"lost", nullptr, nullptr, S_OK);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));

  RestartTraceLog();
  TraceEvent(u"again", nullptr, nullptr, S_OK);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(u"\tagain\t"), std::u16string::npos);
}

TEST_F(TraceLogTest, ConcurrentLinesLandWholeAndNoneIsLost) {
  QP_SKIP_ON_WINE("appends through separate FILE_APPEND_DATA handles race there, so lines are lost");
  RestartTraceLog();
  constexpr int kThreads = 8;
  constexpr int kPerThread = 64;  // 512 in all: exactly the cap
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::u16string event = u"t" + Widen(std::to_string(t)) + u"-" + Widen(std::to_string(i));
        const std::u16string detail(size_t(1 + (t * 37 + i * 11) % 120), char16_t(u'a' + t));
        TraceEvent(event.c_str(), detail.c_str(), detail.c_str(), HRESULT(0x80000000u | unsigned(t)));
      }
    });
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u + kThreads * kPerThread);
  std::set<std::string> events;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line = Narrow(lines[i]);
    const std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 5u) << line;
    // Each thread writes its own letter and its number into the HRESULT, so a line
    // mixed from two writers shows.
    ASSERT_GE(fields[1].size(), 3u) << line;
    const int t = fields[1][1] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(fields[1].compare(0, 3, "t" + std::to_string(t) + "-"), 0) << line;
    EXPECT_EQ(fields[2], fields[3]) << line;
    EXPECT_EQ(fields[2].find_first_not_of(char('a' + t)), std::string::npos) << line;
    EXPECT_EQ(fields[4], "0x8000000" + std::to_string(t)) << line;
    events.insert(fields[1]);
  }
  EXPECT_EQ(events.size(), size_t(kThreads * kPerThread));
}

TEST_F(TraceLogTest, RestartsWhileOtherThreadsWriteLeaveOnlyWholeLines) {
  const std::filesystem::path folders[] = {root_ / "a", root_ / "b"};
  for (const auto& folder : folders) std::filesystem::create_directory(folder);
  qp_test::SetLocalAppData(Widen(folders[0].string()));
  RestartTraceLog();

  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&stop] {
      while (!stop.load()) TraceEvent(u"writer", u"custom", u"42", S_OK);
    });
  for (int i = 0; i < 40; ++i) {
    qp_test::SetLocalAppData(Widen(folders[i % 2].string()));
    RestartTraceLog();
  }
  stop = true;
  for (std::thread& writer : writers) writer.join();

  for (const auto& folder : folders) {
    // Lines of earlier threads may land before a new header; each one is still whole.
    const std::vector<std::u16string> lines = Lines(LogPath(folder));
    size_t headers = 0;
    for (const std::u16string& line : lines) {
      if (line == kHeader) {
        ++headers;
        continue;
      }
      ASSERT_EQ(Fields(Narrow(line)).size(), 5u) << Narrow(line);
    }
    EXPECT_EQ(headers, 1u);
    // 512 numbers per restart, plus at most one line per writer that took its number
    // before the last reset and one that still held the earlier path after the next.
    EXPECT_LE(lines.size(), 1u + 512u + 2u * 4u);
  }
}

// Two viewers printing at once share one trace file: a second process appends its
// lines (and restarts the file now and then) while this one restarts the file again and
// again and reads it after every restart, as a person looking at it might. Every read must find the header at the
// start and nothing after it but whole lines (the one being written may not have
// arrived whole yet).
constexpr const char* kAppendingChild = "QP_TRACE_APPENDING_CHILD";

TEST(TraceLogAppendingProcess, AppendsLinesAndRestartsNowAndThen) {
  if (!std::getenv(kAppendingChild)) GTEST_SKIP() << "run by TraceLogTest.RestartsWhileAnotherProcessAppendsLeaveOnlyWholeLines";
  qp_test::WaitForGo();
  // Restarts of its own too, or its lines would stop at the cap.
  for (int round = 0; round < 40; ++round) {
    RestartTraceLog();
    for (int i = 0; i < 500; ++i)
      TraceEvent(u"other-process", u"page=12,mode=2", u"100.00", HRESULT(0x80070000u | unsigned(i)));
  }
}

// What a read of the file found.
enum class Read { Whole, WithOtherLines, Broken };

Read Check(const std::u16string& text, std::string* broken) {
  if (text.empty()) return Read::Whole;  // between a truncation and its header
  if (text.compare(0, kHeader.size(), kHeader) != 0) {
    *broken = "no header first: " + Narrow(text.substr(0, 80));
    return Read::Broken;
  }
  bool other = false;
  size_t start = kHeader.size();
  for (;;) {
    const size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) break;  // the rest: a line being written
    const std::string line = Narrow(text.substr(start, end + 2 - start));
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != 5 || fields[1] != "other-process") {
      *broken = "broken line: " + line;
      return Read::Broken;
    }
    other = true;
    start = end + 2;
  }
  return other ? Read::WithOtherLines : Read::Whole;
}

TEST_F(TraceLogTest, RestartsWhileAnotherProcessAppendsLeaveOnlyWholeLines) {
  RestartTraceLog();  // makes the folders; the child inherits LOCALAPPDATA
  qp_test::TestProcess child("TraceLogAppendingProcess.AppendsLinesAndRestartsNowAndThen",
                             {std::string(kAppendingChild) + "=1"});
  ASSERT_TRUE(child.Started());
  child.Go();
  int reads = 0, withOtherLines = 0, broken = 0;
  std::string firstBroken;
  for (int i = 0; i < 4000 && !child.Ended(); ++i) {
    // Only restarts here: lines of two appending processes would race under Wine (see
    // ConcurrentLinesLandWholeAndNoneIsLost), whatever the restart does.
    RestartTraceLog();
    std::string why;
    switch (Check(DecodeUtf16Le(ReadBytes(LogPath())), &why)) {
      case Read::Whole: break;
      case Read::WithOtherLines: ++withOtherLines; break;
      case Read::Broken:
        if (!broken++) firstBroken = why;
        break;
    }
    ++reads;
  }
  EXPECT_EQ(child.Wait(std::chrono::seconds(120)), 0);
  EXPECT_EQ(broken, 0) << "of " << reads << " reads; the first: " << firstBroken;
  // The two processes did write at the same time.
  EXPECT_GT(withOtherLines, 0) << "of " << reads << " reads";
  std::printf("%d reads of the file, %d with the other process's lines, %d broken\n", reads, withOtherLines, broken);
}

}  // namespace
