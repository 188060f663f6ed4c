// What a host sees for the selections the start takes without looking, for a print
// submitted after a preview page failed, and for its window going while the dialog is
// open: the behaviour the host guide describes.
#include <string>
#include <utility>
#include <vector>

#include "tests/scenarios/host.h"

namespace {

using scenario::Host;
using scenario::Outcome;
using HostAnswers = Host;

std::vector<std::string> PrintRequests(qp_test::Renderer& renderer) {
  std::vector<std::string> printed;
  for (const auto& request : renderer.Requests())
    if (request.size() > 4 && request.compare(request.size() - 4, 4, " 300") == 0) printed.push_back(request);
  return printed;
}

TEST_F(HostAnswers, TheStartTakesAnySelectionAndLaterStepsJudgeIt) {
  // Three pages. The start checks none of these; the task's presets refuse a page 0
  // (phase 60, nothing to print), the print refuses a page beyond the last (phase 100),
  // and the print takes each chosen page once, in page order.
  struct Case {
    std::vector<uint32_t> selection;
    std::vector<std::pair<INT32, INT32>> ranges;  // what the dialog starts with
    bool printable;
    int32_t status;
    HRESULT failure;
    int32_t phase;
    std::vector<std::string> printed;
  } cases[] = {
      {{0}, {}, false, 3, E_INVALIDARG, 60, {}},
      {{5}, {{5, 5}}, true, 3, E_INVALIDARG, 100, {}},
      {{3, 1, 1}, {{3, 3}, {1, 1}, {1, 1}}, true, 1, S_OK, 96, {"0 300", "2 300"}},
      {{2, 3}, {{2, 3}}, true, 1, S_OK, 96, {"1 300", "2 300"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selection of " << c.selection.size() << " starting " << c.selection[0]);
    selectedPages = c.selection;
    // No page image left from the case before: every page printed is asked for.
    for (const std::string& prefix : prefixTexts)
      for (const char* dpi : {"-120.png", "-300.png"}) std::filesystem::remove(prefix + dpi);
    UseRenderer();
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle());
    auto presets = qp::sim::PresetsAtSource();
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->customPageRanges, c.ranges);
    EXPECT_EQ(qp::sim::HasSource(), c.printable);
    if (c.printable) qp::sim::Print();
    Outcome o = Settle();
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.firstFailure, c.failure);
    EXPECT_EQ(Phase(), c.phase);
    EXPECT_EQ(o.documentPages, static_cast<int32_t>(c.printed.size()));
    EXPECT_EQ(PrintRequests(*renderer), c.printed);
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

TEST_F(HostAnswers, ASubmittedPrintKeepsTheFailureOfAPreviewPage) {
  // The renderer replies OK to every request but draws only the print's pages: the
  // preview of page 1 fails at phase 91 with ERROR_FILE_NOT_FOUND, the print does not.
  renderer = std::make_unique<qp_test::Renderer>(prefixTexts, [](uint32_t index, uint32_t dpi, const std::string& path) {
    if (dpi == 300) qp_test::Renderer::CopyFixtureImage(index, dpi, path);
  });
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::ShowPage(1, 0, 0);
  Outcome previewed = Settle();
  EXPECT_EQ(previewed.status, 0);
  EXPECT_EQ(previewed.firstFailure, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  qp::sim::Print();
  Outcome printed = Settle();
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.documentPages, 3);
  EXPECT_EQ(printed.firstFailure, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The phase reported is the failure's, not the print's last (96).
  EXPECT_EQ(Phase(), 91);
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->pageSizesDips.size(), 3u);
}

TEST_F(HostAnswers, TheLibraryDoesNotWatchTheHostsWindow) {
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());
  ASSERT_TRUE(qp::sim::HasSource());
  // The window goes with the dialog open: the session neither ends nor fails by itself;
  // the host must close it.
  qp::sim::DestroyWindow(window);
  for (int i = 0; i < 3; ++i) {
    Outcome o = Settle();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.firstFailure, 0);
  }
  EXPECT_FALSE(qp::sim::DialogEnded());
  QP_ClosePrint(session);
  session = nullptr;
  window = qp::sim::CreateWindow();  // for the fixture's own clean-up
}

}  // namespace
