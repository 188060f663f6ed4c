// The preview refresh that the host's poll runs: which pages are redrawn, in what
// order, what is traced, and what stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "tests/document/document_fixture.h"

using namespace doctest;
using qp::ComPtr;

namespace {

class RefreshPreviewTest : public DocumentTest {
 protected:
  ComPtr<DocumentSource> OpenWithPages(const std::vector<Rgb>& colors) {
    paths = WritePages("page", colors);
    ComPtr<DocumentSource> source = MakeSource(paths);
    OpenPreview(source.Get());
    return source;
  }
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const TraceLine& line : Trace()) events.push_back(line.event);
    return events;
  }
  std::vector<std::string> paths;
};

const RenderScaling kHalf{Custom, 50.0, true, false};

TEST_F(RefreshPreviewTest, StalePagesAreRedrawnWithThePageOnDisplayLast) {
  ComPtr<DocumentSource> source = OpenWithPages({kRed, kGreen, kBlue});
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  ASSERT_EQ(source->MakePage(3, 200, 275), S_OK);
  ASSERT_EQ(source->MakePage(2, 400, 550), S_OK);
  ASSERT_EQ(source->SetScaling(kHalf), S_OK);
  ASSERT_TRUE(source->RefreshRequestedForTesting());
  RestartTraceLog();

  EXPECT_EQ(source->RefreshPreview(), S_OK);
  std::vector<UINT32> order = preview->DrawnOrder();
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(std::vector<UINT32>(order.begin() + 3, order.end()), (std::vector<UINT32>{1, 3, 2}));
  // Each page at the size it was last asked for, now at 50 %.
  EXPECT_EQ(preview->pages[4].pixels.width, 200u);
  EXPECT_TRUE(Near(preview->pages[5].pixels.At(200, 275), kGreen));
  EXPECT_TRUE(Near(preview->pages[5].pixels.At(200, 120), kWhite));
  const PreviewPages after = source->PreviewForTesting();
  for (const PageRenderRecord& record : after.Records()) EXPECT_EQ(record.scaling, kHalf);
  EXPECT_EQ(after.Shown().page, 2u);
  EXPECT_EQ(after.Shown().width, 400.0f);
  EXPECT_FALSE(source->RefreshRequestedForTesting());

  std::vector<TraceLine> trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), (TraceLine{"ui-thread-refresh-stale-pages", "", "", "0x00000000"}));

  // The request is used up: the next poll does nothing.
  EXPECT_EQ(source->RefreshPreview(), S_OK);
  EXPECT_EQ(preview->DrawnOrder().size(), 6u);
  // The refresh is over: the print system's next request moves the page on display.
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 1u);
}

TEST_F(RefreshPreviewTest, StalePagesKeepThePageOnDisplayWhenItIsNotStale) {
  ComPtr<DocumentSource> source = OpenWithPages({kRed, kGreen, kBlue});
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  ASSERT_EQ(source->MakePage(2, 400, 550), S_OK);
  ASSERT_EQ(source->SetScaling(kHalf), S_OK);
  // Page 3 is shown at the new scale; 1 and 2 are stale.
  ASSERT_EQ(source->MakePage(3, 300, 412.5f), S_OK);
  EXPECT_EQ(source->RefreshPreview(), S_OK);
  std::vector<UINT32> order = preview->DrawnOrder();
  EXPECT_EQ(std::vector<UINT32>(order.begin() + 3, order.end()), (std::vector<UINT32>{1, 2}));
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 3u);
  EXPECT_EQ(source->PreviewForTesting().Shown().width, 300.0f);
  EXPECT_EQ(source->PreviewForTesting().Shown().height, 412.5f);
}

TEST_F(RefreshPreviewTest, WithoutStalePagesThePageOnDisplayIsRedrawnOrThePreviewInvalidated) {
  ComPtr<DocumentSource> source = OpenWithPages({kRed, kGreen});
  // Nothing drawn or asked for yet: the preview is told to ask again.
  ASSERT_EQ(source->SetScaling(kHalf), S_OK);
  RestartTraceLog();
  EXPECT_EQ(source->RefreshPreview(), S_OK);
  EXPECT_EQ(preview->invalidations, 1);
  EXPECT_TRUE(preview->DrawnOrder().empty());
  std::vector<TraceLine> trace = Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (TraceLine{"ui-thread-invalidate", "0", "", "0x00000000"}));

  // An orientation change with every page up to date: the page on display again,
  // at its remembered size.
  ASSERT_EQ(source->MakePage(2, 200, 275), S_OK);
  source->SetRefreshRequestedForTesting(true);
  RestartTraceLog();
  EXPECT_EQ(source->RefreshPreview(), S_OK);
  std::vector<UINT32> order = preview->DrawnOrder();
  EXPECT_EQ(order, (std::vector<UINT32>{2, 2}));
  EXPECT_EQ(preview->pages.back().pixels.width, 200u);
  trace = Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].event, "page-rendered");
  EXPECT_EQ(trace[1], (TraceLine{"ui-thread-redraw-current-page", "2", "", "0x00000000"}));
  EXPECT_EQ(preview->invalidations, 1);
}

TEST_F(RefreshPreviewTest, OffTheOwnerThreadNothingHappensAndTheRequestStays) {
  ComPtr<DocumentSource> source = OpenWithPages({kRed});
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  ASSERT_EQ(source->SetScaling(kHalf), S_OK);
  HRESULT result = S_OK;
  std::thread other([&] { result = source->RefreshPreview(); });
  other.join();
  EXPECT_EQ(result, RPC_E_WRONG_THREAD);
  EXPECT_TRUE(source->RefreshRequestedForTesting());
  EXPECT_EQ(preview->DrawnOrder().size(), 1u);
  // Back on the owner thread the refresh happens.
  EXPECT_EQ(source->RefreshPreview(), S_OK);
  EXPECT_EQ(preview->DrawnOrder().size(), 2u);
}

TEST_F(RefreshPreviewTest, OneFailingRedrawDoesNotStopTheOthers) {
  ComPtr<DocumentSource> source = OpenWithPages({kRed, kGreen, kBlue});
  for (UINT32 page : {1u, 2u, 3u}) ASSERT_EQ(source->MakePage(page, 400, 550), S_OK);
  ASSERT_EQ(source->SetScaling(kHalf), S_OK);
  // Page 1's image went bad in the meantime.
  FILE* f = std::fopen(paths[0].c_str(), "wb");
  std::fputs("garbage", f);
  std::fclose(f);
  RestartTraceLog();

  HRESULT result = source->RefreshPreview();
  EXPECT_LT(result, 0);
  EXPECT_EQ(result, state->firstFailure.load());
  std::vector<UINT32> order = preview->DrawnOrder();
  EXPECT_EQ(std::vector<UINT32>(order.begin() + 3, order.end()), (std::vector<UINT32>{2, 3}));  // page 1 failed
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 3u);
  std::vector<TraceLine> trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().event, "ui-thread-refresh-stale-pages");
  EXPECT_EQ(trace.back().hresult, Hex(result));
  EXPECT_FALSE(source->RefreshRequestedForTesting());
  // A failed refresh is over as well: the next request moves the page on display.
  ASSERT_EQ(source->MakePage(2, 400, 550), S_OK);
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 2u);
}

TEST_F(RefreshPreviewTest, ARefreshWithoutAPreviewUsesTheRequestUp) {
  ComPtr<DocumentSource> source = OpenWithPages({kRed});
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  ASSERT_EQ(source->SetScaling(kHalf), S_OK);
  source->Close();
  RestartTraceLog();
  EXPECT_EQ(source->RefreshPreview(), S_OK);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
  EXPECT_TRUE(Trace().empty());
}

}  // namespace
