// Concurrency stress through the exports: the print system calling in on several
// threads at once while the host polls, closes, or starts printing again. Each test is
// bounded (a fixed amount of work, a few seconds at most) and asserts only what every
// interleaving must give.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/quorbel_print.h"
#include "platform/printing/print_dialog.h"
#include "platform/printing/print_system.h"
#include "platform/printing/print_task.h"
#include "platform/printing/task_options.h"
#include "testing/sim/sim.h"
#include "tests/support/local_app_data.h"
#include "tests/faults/posix_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
using faults::PosixRenderer;
using namespace std::chrono_literals;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Outcome {
  HRESULT hr = E_FAIL;
  int32_t status = -1, firstFailure = -1, previewPages = -1, documentPages = -1;
};

// The trace file as UTF-16 text split into lines; false when the bytes are not whole
// CR LF terminated lines of five tab-separated fields after the header.
bool WellFormedTrace(const std::string& path, std::string* why, size_t* lineCount) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() % 2) return *why = "odd byte count", false;
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  const std::u16string header = u"tick\tevent\tmode\tpercent\thresult\r\n";
  if (text.compare(0, header.size(), header) != 0) {
    *why = "the file does not start with the header: ";
    for (size_t i = 0; i < text.size() && i < 200; ++i)
      why->push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return false;
  }
  size_t start = header.size();
  *lineCount = 0;
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) return *why = "a line without CR LF", false;
    const std::u16string line = text.substr(start, end - start);
    if (line == header.substr(0, header.size() - 2)) return *why = "a second header inside the file", false;
    size_t tabs = 0;
    for (char16_t c : line) tabs += c == u'\t';
    if (tabs != 4) return *why = "a line without five fields", false;
    start = end + 2;
    ++*lineCount;
  }
  if (*lineCount > 512) return *why = "more than 512 lines", false;
  return true;
}

class Stress : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::sim::Reset();
    window = qp::sim::CreateWindow();
    for (int i = 0; i < 13; ++i) labelTexts.push_back(u"Label " + Wide(std::to_string(i)));
    for (int i = 1; i <= 3; ++i) prefixTexts.push_back(appData.Dir() + "/page" + std::to_string(i));
  }
  void TearDown() override {
    for (PrintSession* s : sessions)
      if (s) QP_ClosePrint(s);
    qp::sim::Reset();
    renderer.reset();
    qp::sim::DestroyWindow(window);
  }

  PrintSession* Start(HWND owner, PosixRenderer::Behaviour behaviour = PosixRenderer::Behaviour::Answer) {
    if (!renderer) renderer = std::make_unique<PosixRenderer>(prefixTexts, behaviour);
    widePrefixes.clear();
    for (const auto& p : prefixTexts) widePrefixes.push_back(Wide(p));
    std::vector<const WCHAR*> prefixes;
    for (const auto& p : widePrefixes) prefixes.push_back(p.c_str());
    std::vector<const WCHAR*> labels;
    for (const auto& l : labelTexts) labels.push_back(l.c_str());
    const double widths[] = {612, 612, 842};
    const double heights[] = {792, 792, 595};
    PrintSession* session = nullptr;
    EXPECT_EQ(QP_StartPrintV3(owner, u"Stress", prefixes.data(), widths, heights, 3, nullptr, 0, 1, -1, 1, 210, 297,
                              labels.data(), renderer->ReadPipe(), renderer->WritePipe(), &session),
              S_OK);
    sessions.push_back(session);
    return session;
  }
  void Close(PrintSession* session) {
    QP_ClosePrint(session);
    for (auto& s : sessions)
      if (s == session) s = nullptr;
  }
  static Outcome Poll(PrintSession* session) {
    Outcome o;
    o.hr = QP_PollPrint(session, &o.status, &o.firstFailure, &o.previewPages, &o.documentPages);
    return o;
  }
  // The option details of the dialog on show, as the print system's own threads use them.
  static qp::ComPtr<qp::printing::OptionDetails> DialogOptions() {
    auto dialog = qp::printing::CurrentDialog();
    if (!dialog || !dialog->Task()) return nullptr;
    return qp::ComPtr<qp::printing::OptionDetails>(dialog->Task()->Options()->Details());
  }
  // A user's change made on the calling thread: the option takes the value, then the
  // print system raises OptionChanged there.
  static HRESULT ChangeOption(qp::printing::OptionDetails* details, const std::u16string& id,
                              const std::u16string& value) {
    if (auto option = details->Find(id)) option->UserSet(value);
    return details->RaiseOptionChanged(id);
  }

  qp_test::LocalAppData appData;
  HWND window = nullptr;
  std::vector<std::u16string> labelTexts;
  std::vector<std::string> prefixTexts;
  std::vector<std::u16string> widePrefixes;
  std::unique_ptr<PosixRenderer> renderer;
  std::vector<PrintSession*> sessions;
};

// One round: a session, a storm of option changes from three print-system threads while
// the preview draws and the host polls every millisecond, then the final values.
class OptionStorm : public Stress {
 protected:
  void Round(int round) {
    PrintSession* session = Start(window);
    ASSERT_TRUE(session);
    ASSERT_TRUE(qp::sim::WaitIdle());
    auto details = DialogOptions();
    ASSERT_TRUE(details);

    // Three print-system threads, ten changes each; every change is applied, or finds a
    // run under way and returns S_OK at once.
    struct Change {
      const char16_t* id;
      const char16_t* value;
    };
    const std::vector<std::vector<Change>> plans = {
        {{u"qpScaleMode", u"custom"},
         {u"qpScalePercent", u"50"},
         {u"qpScalePercent", u"125,5"},
         {u"qpScaleMode", u"fit"},
         {u"qpScalePercent", u"abc"}},
        {{u"qpPageBorder", u"on"},
         {u"qpScaleMode", u"actual"},
         {u"qpPageBorder", u"off"},
         {u"qpOrientation", u"manual"},
         {u"qpOrientation", u"auto"}},
        {{u"qpScaleMode", u"custom"},
         {u"qpScalePercent", u"1000"},
         {u"qpScalePercent", u"7"},
         {u"qpScaleMode", u"fit"},
         {u"qpPageBorder", u"on"}},
    };
    std::atomic<int> changesLeft{0};
    std::vector<std::vector<HRESULT>> results(plans.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < plans.size(); ++t) {
      changesLeft += 10;
      threads.emplace_back([&, t] {
        const auto& plan = plans[(t + round) % plans.size()];
        for (int i = 0; i < 10; ++i) {
          const Change& c = plan[(i + round) % plan.size()];
          results[t].push_back(ChangeOption(details.Get(), c.id, c.value));
          --changesLeft;
        }
      });
    }
    // The host polls every millisecond meanwhile, and the preview keeps asking for pages.
    int polls = 0, failedPolls = 0, shown = 0;
    const auto deadline = Clock::now() + 60s;
    while ((changesLeft > 0 || polls < 20) && Clock::now() < deadline) {
      if (polls % 10 == 0 && shown < 20) qp::sim::ShowPage(1 + shown++ % 3, 400, 550);
      failedPolls += Poll(session).hr != S_OK;
      ++polls;
      std::this_thread::sleep_for(1ms);
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(changesLeft, 0) << "the option changes did not finish: deadlock";
    ASSERT_TRUE(qp::sim::WaitIdle());
    for (const auto& r : results)
      for (HRESULT hr : r) EXPECT_EQ(hr, S_OK) << std::hex << hr;

    // The last values, set once the storm is over, win: saved, and drawn on every page.
    qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
    qp::sim::SetOptionValue(u"qpScalePercent", u"75");
    qp::sim::SetOptionValue(u"qpPageBorder", u"on");
    ASSERT_TRUE(qp::sim::WaitIdle());
    for (int i = 0; i < 3; ++i) {
      failedPolls += Poll(session).hr != S_OK;
      ++polls;
      ASSERT_TRUE(qp::sim::WaitIdle());
    }
    EXPECT_EQ(failedPolls, 0) << "of " << polls << " polls";
    EXPECT_EQ(appData.Setting("Mode"), "custom");
    EXPECT_EQ(appData.Setting("Percent"), "75");
    EXPECT_EQ(appData.Setting("PageBorder"), "1");

    std::string why;
    size_t lines = 0;
    ASSERT_TRUE(WellFormedTrace(appData.TracePath(), &why, &lines)) << why;
    // Bounded by construction, so no line was dropped: 33 changes of three lines, a
    // visibility line and a refresh of three pages (seven lines) for each, and 20
    // preview pages of two lines stay below the cap of 512.
    ASSERT_LT(lines, 512u);
    const auto trace = appData.Trace();
    // One run at a time: each run's "set-scaling-queued" is followed by its own "refresh"
    // before the next run's "set-scaling-queued".
    bool inRun = false;
    for (const auto& line : trace) {
      if (line.event == "set-scaling-queued") {
        EXPECT_FALSE(inRun) << "two runs of applying the option values overlapped";
        inRun = true;
      } else if (line.event == "refresh" || line.event == "refresh-failed") {
        EXPECT_TRUE(inRun) << "a refresh without its run";
        inRun = false;
      }
    }
    // Every page drawn so far was last drawn with the final values.
    std::string last[4];
    for (const auto& line : trace)
      if (line.event == "page-rendered") last[line.mode[5] - '0'] = line.mode + " " + line.percent;
    for (int page = 1; page <= 3; ++page) {
      if (!last[page].empty()) {
        EXPECT_EQ(last[page], "page=" + std::to_string(page) + ",mode=2 75.00");
      }
    }
    EXPECT_FALSE(last[1].empty());
    // The user closes the dialog: the next round's dialog is for the same window, which
    // has one print dialog at a time.
    qp::sim::CloseDialog();
    ASSERT_TRUE(qp::sim::WaitIdle());
    Close(session);
    ASSERT_TRUE(qp::sim::WaitIdle());
  }
};

// Each start of printing restarts the trace, so every round is checked on its own lines.
TEST_F(OptionStorm, OptionChangesFromSeveralThreadsWhilePreviewsAreDrawnAndTheHostPolls) {
  for (int round = 0; round < 6 && !HasFatalFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Round(round);
  }
}

TEST_F(Stress, CloseWhileAPreviewPageWaitsForARendererThatNeverAnswers) {
  PrintSession* session = Start(window, PosixRenderer::Behaviour::Silent);
  ASSERT_TRUE(session);
  // The dialog asks for page 1 by itself; wait until its request reached the renderer.
  const auto deadline = Clock::now() + 20s;
  while (renderer->RequestCount() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(renderer->RequestCount(), 1u);
  EXPECT_TRUE(qp::sim::CallsOf("MakePage").empty());

  const auto before = Clock::now();
  Close(session);
  const auto closed = Clock::now();
  // The waiting MakePage gives up once the close has cancelled the pipe. The renderer
  // never answers, so only the cancel can end it before the renderer's three-minute
  // deadline; a bound far below that deadline tells the two apart on any machine.
  while (qp::sim::CallsOf("MakePage").empty() && Clock::now() < closed + 20s) std::this_thread::sleep_for(1ms);
  const auto ended = Clock::now();
  EXPECT_LT(closed - before, 20s) << "the close waited for the renderer";
  EXPECT_LT(ended - closed, 20s) << "the waiting MakePage did not end with the close";
  ASSERT_TRUE(qp::sim::WaitIdle());
  auto calls = qp::sim::CallsOf("MakePage");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].hr, E_ABORT);
  for (const auto& line : appData.Trace()) EXPECT_NE(line.event, "page-rendered");
}

// The host's thread must not wait for the renderer: a poll while a preview page holds
// the document for its image request, with no refresh pending, returns at once.
TEST_F(Stress, PollWhileAPreviewPageWaitsForTheRendererReturnsAtOnce) {
  PrintSession* session = Start(window, PosixRenderer::Behaviour::Hold);
  ASSERT_TRUE(session);
  const auto deadline = Clock::now() + 20s;
  while (renderer->RequestCount() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(renderer->RequestCount(), 1u);

  // The renderer holds its answer until the poll has returned. Should the poll wait for
  // it after all, a watchdog lets the renderer answer, so that the test ends and fails
  // instead of waiting out the three-minute deadline.
  std::mutex lock;
  std::condition_variable changed;
  bool polled = false, releasedFirst = false;
  std::thread watchdog([&] {
    std::unique_lock guard(lock);
    if (!changed.wait_for(guard, 20s, [&] { return polled; })) releasedFirst = true;
    guard.unlock();
    renderer->Release();
  });
  const Outcome o = Poll(session);
  {
    std::lock_guard guard(lock);
    polled = true;
  }
  changed.notify_all();
  watchdog.join();
  EXPECT_EQ(o.hr, S_OK);
  EXPECT_FALSE(releasedFirst) << "the poll waited for the renderer";
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(Poll(session).previewPages, 1);
}

// Printing while two print-system threads keep changing the mode and the border and
// the preview keeps drawing: the print document waits for its turn at the document and
// holds it to the end, so the job has every page and the task completes as submitted.
TEST_F(Stress, PrintWhileOptionsChangeAndPreviewsDraw) {
  PrintSession* session = Start(window);
  ASSERT_TRUE(session);
  ASSERT_TRUE(qp::sim::WaitIdle());
  auto details = DialogOptions();
  ASSERT_TRUE(details);

  std::atomic<int> running{2};
  std::vector<HRESULT> results[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if (t == 0) results[t].push_back(ChangeOption(details.Get(), u"qpScaleMode", i % 2 ? u"fit" : u"actual"));
        if (t == 1) results[t].push_back(ChangeOption(details.Get(), u"qpPageBorder", i % 2 ? u"on" : u"off"));
      }
      --running;
    });
  int polls = 0, failedPolls = 0;
  const auto deadline = Clock::now() + 60s;
  while ((running > 0 || polls < 20) && Clock::now() < deadline) {
    if (polls < 10) qp::sim::ShowPage(1 + polls % 3, 400, 550);
    if (polls == 5) qp::sim::Print();
    failedPolls += Poll(session).hr != S_OK;
    ++polls;
    std::this_thread::sleep_for(1ms);
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(running, 0) << "the option changes did not finish: deadlock";
  ASSERT_TRUE(qp::sim::WaitIdle());
  const Outcome o = Poll(session);
  EXPECT_EQ(failedPolls, 0);
  for (const auto& r : results)
    for (HRESULT hr : r) EXPECT_EQ(hr, S_OK) << std::hex << hr;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_EQ(o.documentPages, 3);
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->closed);
  EXPECT_EQ(job->pageSizesDips.size(), 3u);
  std::string why;
  size_t lines = 0;
  EXPECT_TRUE(WellFormedTrace(appData.TracePath(), &why, &lines)) << why;
}

TEST_F(Stress, PrintSystemCallsAfterCloseInABurst) {
  PrintSession* session = Start(window);
  ASSERT_TRUE(session);
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::ShowPage(2, 400, 550);
  qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(Poll(session).hr, S_OK);
  auto details = DialogOptions();
  ASSERT_TRUE(details);
  const size_t callsBefore = qp::sim::Calls().size();
  Close(session);

  // The dialog's lanes and three more print-system threads all at once.
  qp::sim::RequestSourceAgain();
  for (UINT32 page = 1; page <= 3; ++page) qp::sim::ShowPage(page, 400, 550);
  qp::sim::SetOptionValue(u"qpScalePercent", u"60");
  qp::sim::Print();
  std::vector<std::thread> threads;
  std::vector<HRESULT> results[3];
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        results[t].push_back(ChangeOption(details.Get(), u"qpScaleMode", i % 2 ? u"fit" : u"custom"));
        results[t].push_back(details->RaiseBeginValidation());
      }
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(qp::sim::WaitIdle());

  // The source refuses everything; the option handlers went with the session.
  for (const auto& r : results)
    for (HRESULT hr : r) EXPECT_EQ(hr, S_OK) << std::hex << hr;
  const auto calls = qp::sim::Calls();
  size_t refused = 0;
  for (size_t i = callsBefore; i < calls.size(); ++i) {
    const auto& call = calls[i];
    if (call.what == "SourceRequested" || call.what == "MakePage" || call.what == "MakeDocument" ||
        call.what == "GetPreviewPageCollection" || call.what == "Paginate") {
      EXPECT_EQ(call.hr, E_ABORT) << call.what;
      ++refused;
    } else {
      EXPECT_EQ(call.hr, S_OK) << call.what << " " << std::hex << call.hr;
    }
  }
  EXPECT_GE(refused, 2u);
  std::string why;
  size_t lines = 0;
  EXPECT_TRUE(WellFormedTrace(appData.TracePath(), &why, &lines)) << why;
}

TEST_F(Stress, SecondStartWhileTheFirstSessionsThreadsStillWriteTraceLines) {
  PrintSession* first = Start(window);
  ASSERT_TRUE(first);
  ASSERT_TRUE(qp::sim::WaitIdle());
  auto details = DialogOptions();
  ASSERT_TRUE(details);

  // The first session's print-system threads keep writing trace lines ("option-changed"
  // for every change, "set-scaling-queued" and "refresh" for the ones applied) ...
  std::atomic<bool> started{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        if (i == 10) started = true;
        ChangeOption(details.Get(), i % 3 ? u"JobCopiesAllDocuments" : u"qpPageBorder", i % 2 ? u"on" : u"off");
      }
    });
  // ... while the host starts printing again for another window, which restarts the log.
  while (!started) std::this_thread::yield();
  HWND second = qp::sim::CreateWindow();
  PrintSession* next = Start(second);
  for (auto& t : threads) t.join();
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(Poll(next).hr, S_OK);
  EXPECT_EQ(Poll(first).hr, S_OK);

  std::string why;
  size_t lines = 0;
  EXPECT_TRUE(WellFormedTrace(appData.TracePath(), &why, &lines)) << why;
  EXPECT_GT(lines, 0u);
  Close(next);
  Close(first);
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::DestroyWindow(second);
}

}  // namespace
