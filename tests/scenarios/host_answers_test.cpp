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

TEST_F(HostAnswers, TheRequestPipeBreaksOnceTheLibraryAndTheDialogHaveLetGo) {
  // Every preview image exists already, so the library never writes a request.
  for (const std::string& prefix : prefixTexts) qp_test::Renderer::CopyFixtureImage(0, 120, prefix + "-120.png");
  HANDLE requestRead = nullptr, requestWrite = nullptr, replyRead = nullptr, replyWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&requestRead, &requestWrite, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&replyRead, &replyWrite, nullptr, 0));
  std::vector<std::u16string> widePrefixes;
  for (const auto& p : prefixTexts) widePrefixes.emplace_back(p.begin(), p.end());
  std::vector<const WCHAR*> prefixes, labels;
  for (const auto& p : widePrefixes) prefixes.push_back(AsWcstr(p));
  for (const auto& l : labelTexts) labels.push_back(AsWcstr(l));
  ASSERT_EQ(QP_StartPrintV3(window, AsWcstr(title), prefixes.data(), widths.data(), heights.data(),
                            static_cast<uint32_t>(widths.size()), nullptr, 0, 1, -1, 1, 210, 297, labels.data(),
                            replyRead, requestWrite, &session),
            S_OK);
  // The host's own write end goes at once; the library's duplicate keeps the pipe whole.
  CloseHandle(requestWrite);
  ASSERT_TRUE(qp::sim::WaitIdle());
  DWORD available = 0;
  EXPECT_TRUE(PeekNamedPipe(requestRead, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 0u);
  // Closed, with the dialog still holding the document: still whole.
  QP_ClosePrint(session);
  session = nullptr;
  EXPECT_TRUE(PeekNamedPipe(requestRead, nullptr, 0, nullptr, &available, nullptr));
  // The dialog ends and lets go of the document: the renderer's read end sees the end.
  qp::sim::Reset();
  SetLastError(0);
  EXPECT_FALSE(PeekNamedPipe(requestRead, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
  char byte = 0;
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(requestRead, &byte, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
  for (HANDLE h : {requestRead, replyRead, replyWrite}) CloseHandle(h);
}

}  // namespace
