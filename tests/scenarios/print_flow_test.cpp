// Through the dialog: the task is created and preset, the source handed over, the
// document paginated, and the outcome reaches the host.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/winrt_namespaces.h"
#include "tests/scenarios/host.h"
#ifndef _WIN32
#include "tests/platform/graphics_png.h"
#endif

namespace {

using scenario::Host;
using scenario::Outcome;
using PrintFlow = Host;

TEST_F(PrintFlow, ThreePagesPaginateAndPrintAsSubmitted) {
  UseRenderer();
  // Preselected pages 1 and 3: two runs, two custom ranges, and the print takes those
  // two pages only.
  selectedPages = {1, 3};
  orientation = 0;
  copies = 5;
  paperWidthMm = 215.9;
  paperHeightMm = 279.4;
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());

  EXPECT_EQ(qp::sim::TaskTitle(), u"Quarterly report");
  EXPECT_TRUE(qp::sim::HasSource());
  EXPECT_EQ(qp::sim::JobPageCount(), std::optional<UINT32>(3));
  auto presets = qp::sim::PresetsAtSource();
  ASSERT_TRUE(presets);
  EXPECT_EQ(presets->orientation, PrintOrientation_Portrait);
  EXPECT_EQ(presets->copies, 5u);
  EXPECT_EQ(presets->mediaSize, PrintMediaSize_NorthAmericaLetter);
  EXPECT_TRUE(presets->allowAllPages);
  EXPECT_FALSE(presets->allowCurrentPage);
  EXPECT_TRUE(presets->allowCustomSetOfPages);
  EXPECT_EQ(presets->customPageRanges, (std::vector<std::pair<INT32, INT32>>{{1, 1}, {3, 3}}));
  EXPECT_EQ(LastCallResult("SourceRequested"), S_OK);

  Outcome o = Poll();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);

  qp::sim::Print();
  o = Settle();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.firstFailure, 0);
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->cancelled);
  EXPECT_EQ(job->pageSizesDips.size(), 2u);
  EXPECT_EQ(o.documentPages, 2);
  // 100 when the document was asked for, then 91 to 96 for each page drawn into it.
  EXPECT_EQ(Phase(), 96);

  // A final outcome stays until the host closes the session.
  o = Poll();
  EXPECT_EQ(o.status, 1);
}

#ifndef _WIN32
// A print page image whose data does not decode (here its zlib stream lacks the
// Adler-32; every chunk checksum is right) fails the print where the print control
// finds it: the status is failed with the decoder's error, the job cancelled, no file.
// The stand-in's decoder and print control; under Wine, Wine's own decoder judges.
TEST_F(PrintFlow, APageImageThatDoesNotDecodeFailsThePrint) {
  std::atomic<bool> printing{false};
  renderer = std::make_unique<qp_test::Renderer>(prefixTexts, [&](uint32_t index, uint32_t dpi, const std::string& path) {
    if (!printing) return qp_test::Renderer::CopyFixtureImage(index, dpi, path);
    std::ifstream in(QP_TEST_DATA_DIR "/scenario-page.png", std::ios::binary);
    std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    const size_t chunk = size_t(std::search(png.begin(), png.end(), "IDAT", "IDAT" + 4) - png.begin()) - 4;
    const uint32_t length = uint32_t(png[chunk]) << 24 | uint32_t(png[chunk + 1]) << 16 | uint32_t(png[chunk + 2]) << 8 |
                            png[chunk + 3];
    png.erase(png.begin() + long(chunk + 8 + length - 4), png.begin() + long(chunk + 8 + length));
    png[chunk + 3] = uint8_t(length - 4);
    png[chunk + 2] = uint8_t((length - 4) >> 8);
    FixChunkCrc(png, chunk);
    WriteBytes(path + ".tmp", png);
    std::filesystem::rename(path + ".tmp", path);
  });
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(Poll().status, 0);  // the preview's page is whole
  printing = true;
  qp::sim::Print();
  const Outcome o = Settle();
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(uint32_t(o.firstFailure), 0x88982F70u);  // WINCODEC_ERR_BADSTREAMDATA
  const auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_FALSE(job->closed);
  EXPECT_TRUE(job->outputPath.empty());
}
#endif

TEST_F(PrintFlow, CancelReportsCancelled) {
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  qp::sim::Cancel();
  Outcome o = Settle();
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.firstFailure, 0);
}

TEST_F(PrintFlow, CompletionValuesBecomeTheStatus) {
  UseRenderer();  // the dialog shows page 1 once it has paginated
  struct Case {
    PrintTaskCompletion completion;
    int32_t status;
  } cases[] = {{PrintTaskCompletion_Abandoned, 2},
               {PrintTaskCompletion_Canceled, 2},
               {PrintTaskCompletion_Failed, 3},
               {PrintTaskCompletion_Submitted, 1},
               {static_cast<PrintTaskCompletion>(9), 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(Start(), S_OK);
    EXPECT_TRUE(qp::sim::WaitIdle());
    qp::sim::CompleteTask(c.completion);
    Outcome o = Settle();
    EXPECT_EQ(o.status, c.status) << c.completion;
    EXPECT_EQ(o.firstFailure, 0) << c.completion;
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

TEST_F(PrintFlow, UnreadableCompletionFailsWithItsCode) {
  UseRenderer();  // the dialog shows page 1 once it has paginated
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  const int32_t phaseBefore = Phase();
  qp::sim::CompleteTaskUnreadable(E_ACCESSDENIED);
  Outcome o = Settle();
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.firstFailure, E_ACCESSDENIED);
  EXPECT_EQ(Phase(), phaseBefore);
}

TEST_F(PrintFlow, TaskRequestFailuresAreRecordedAtTheirPhase) {
  // A task created before the failure stays in the record (so the dialog operation no
  // longer decides), and the completion handler is registered only when add_Completed
  // worked.
  struct Case {
    const char* operation;
    HRESULT hr;
    int32_t phase;
    bool taskKept;
  } cases[] = {
      {"IPrintTaskRequestedEventArgs::get_Request", E_ACCESSDENIED, 40, false},
      {"IPrintTaskRequest::CreatePrintTask", E_OUTOFMEMORY, 40, false},
      {"IPrintTask::add_Completed", E_UNEXPECTED, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    qp::sim::Inject(c.operation, c.hr);
    ASSERT_EQ(Start(), S_OK);
    EXPECT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(LastCallResult("PrintTaskRequested"), c.hr);
    EXPECT_EQ(qp::sim::CompletedHandlerCount(), 0u);
    Outcome o = Poll();
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.firstFailure, c.hr);
    EXPECT_EQ(Phase(), c.phase);
    // Cancelling the dialog's operation changes the outcome only while no task exists.
    qp::sim::EndUiOperation(AsyncStatus::Canceled);
    o = Settle();
    EXPECT_EQ(o.status, c.taskKept ? 3 : 2);
    EXPECT_EQ(o.firstFailure, c.hr);
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

TEST_F(PrintFlow, DialogOperationDecidesOnlyWhileNoTaskExists) {
  // The task request fails, so there is no task: the operation's end decides.
  qp::sim::Inject("IPrintTaskRequest::CreatePrintTask", E_ACCESSDENIED);
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  Outcome o = Poll();
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.firstFailure, E_ACCESSDENIED);
  EXPECT_EQ(Phase(), 40);
  qp::sim::EndUiOperation(AsyncStatus::Canceled);
  o = Settle();
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.firstFailure, E_ACCESSDENIED);
}

TEST_F(PrintFlow, DialogOperationOutcomesBeforeATask) {
  // The task request fails (status 3, E_UNEXPECTED first), so no task ever exists and
  // the operation's end is what the next poll acts on.
  enum Action { CompletedTrue, ClosedFalse, Canceled, Error };
  struct Case {
    Action action;
    int32_t status;
  } cases[] = {{CompletedTrue, 3}, {ClosedFalse, 2}, {Canceled, 2}, {Error, 3}};
  for (const Case& c : cases) {
    qp::sim::Inject("IPrintTaskRequest::CreatePrintTask", E_UNEXPECTED);
    ASSERT_EQ(Start(), S_OK);
    EXPECT_TRUE(qp::sim::WaitIdle());
    ASSERT_FALSE(qp::sim::HasTask());
    switch (c.action) {
      case CompletedTrue:
        qp::sim::EndUiOperation(AsyncStatus::Completed);
        break;
      case ClosedFalse:
        qp::sim::CloseDialog();
        break;
      case Canceled:
        qp::sim::EndUiOperation(AsyncStatus::Canceled);
        break;
      case Error:
        qp::sim::EndUiOperation(AsyncStatus::Error, E_OUTOFMEMORY);
        break;
    }
    Outcome o = Settle();
    EXPECT_EQ(o.status, c.status) << c.action;
    // The first failure stays the handler's.
    EXPECT_EQ(o.firstFailure, E_UNEXPECTED) << c.action;
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

TEST_F(PrintFlow, OnceATaskExistsTheOperationNoLongerDecides) {
  UseRenderer();  // the dialog shows page 1 once it has paginated
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  ASSERT_TRUE(qp::sim::HasTask());
  qp::sim::EndUiOperation(AsyncStatus::Error, E_FAIL);
  Outcome o = Settle();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);
}

// A percentage typed with a line break before or after it is drawn at its value and
// remembered at it: the next start opens at custom 55 % and the file has no stray line.
TEST_F(PrintFlow, APercentageTypedWithALineBreakIsRememberedForTheNextStart) {
  UseRenderer();
  for (const std::u16string typed : {u"\n55", u"55\r\n", u"\r55"}) {
    std::filesystem::remove(appData.SettingsPath());
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle());
    qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
    qp::sim::SetOptionValue(u"qpScalePercent", typed);
    Settle();
    qp::sim::CompleteTask(PrintTaskCompletion_Canceled);
    Settle();
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();

    std::ifstream in(appData.SettingsPath(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, "[Scaling]\r\nMode=custom\r\nPercent=55\r\nOrientation=auto\r\nPageBorder=0\r\n");

    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle());
    ASSERT_TRUE(qp::sim::Option(u"qpScalePercent"));
    EXPECT_EQ(qp::sim::Option(u"qpScaleMode")->value, u"custom");
    EXPECT_EQ(qp::sim::Option(u"qpScalePercent")->value, u"55");
    std::vector<std::string> drawnAt;
    for (const auto& line : appData.Trace())
      if (line.event == "page-rendered") drawnAt.push_back(line.percent);
    EXPECT_EQ(drawnAt, std::vector<std::string>{"55.00"});
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

}  // namespace
