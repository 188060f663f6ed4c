// The dialog's options as they reach the preview and the job: custom page ranges that
// overlap, the automatic orientation of a landscape document, and the page border.
#include "tests/scenarios/host.h"

namespace {

using scenario::Host;
using scenario::kBlue;
using scenario::Near;
using scenario::Outcome;
using scenario::PreviewPixel;
using scenario::Rgb;

constexpr Rgb kBlack{0, 0, 0};

class PrintOptions : public Host {
 protected:
  // Starts printing on letter paper, with previews at its size in DIPs, one pixel each,
  // and waits for the first preview.
  void StartOnLetter() {
    auto model = qp::sim::GetPrinterModel();
    model.initialPreviewWidth = 816;
    model.initialPreviewHeight = 1056;
    qp::sim::SetPrinterModel(model);
    UseRenderer();
    paperWidthMm = 215.9;
    paperHeightMm = 279.4;
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle());
  }
};

TEST_F(PrintOptions, OverlappingRangesPrintEachChosenPageOnceInPageOrder) {
  // Four pages; the ranges leave out page 3 and name page 2 twice. The renderer's
  // 300 dpi requests tell which pages went into the job, in which order.
  SetPages({{612, 792}, {612, 792}, {612, 792}, {612, 792}});
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::SetCustomPageRanges({{4, 4}, {1, 2}, {2, 2}});
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::Print();
  Outcome o = Settle();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_EQ(o.documentPages, 3);
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->pageSizesDips.size(), 3u);
  std::vector<std::string> printed;
  for (const auto& request : renderer->Requests())
    if (request.size() > 4 && request.compare(request.size() - 4, 4, " 300") == 0) printed.push_back(request);
  EXPECT_EQ(printed, (std::vector<std::string>{"0 300", "1 300", "3 300"}));
}

TEST_F(PrintOptions, AutomaticOrientationTurnsThePaperForALandscapeDocument) {
  SetPages({{792, 612}});
  ASSERT_NO_FATAL_FAILURE(StartOnLetter());
  EXPECT_EQ(qp::sim::Option(u"qpOrientation")->value, u"auto");
  auto options = qp::sim::CurrentTaskOptions();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->orientation, ABI::Windows::Graphics::Printing::PrintOrientation_Landscape);
  auto description = qp::sim::PageDescription();
  ASSERT_TRUE(description);
  EXPECT_EQ(description->PageSize.Width, 1056);
  EXPECT_EQ(description->PageSize.Height, 816);
  Outcome o = Settle();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);
}

TEST_F(PrintOptions, ThePageBorderFramesTheImageInThePreview) {
  ASSERT_NO_FATAL_FAILURE(StartOnLetter());
  // Fitted into the printable area, the image spans x 24 to 792; its own blue frame is
  // about 45 pixels wide there.
  auto before = qp::sim::PreviewPageOf(1);
  ASSERT_TRUE(before);
  ASSERT_FALSE(before->bgra.empty());
  EXPECT_TRUE(Near(PreviewPixel(*before, 24, 528), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*before, 791, 528), kBlue));

  qp::sim::SetOptionValue(u"qpPageBorder", u"on");
  Outcome o = Settle();
  EXPECT_EQ(o.firstFailure, 0);
  auto after = qp::sim::PreviewPageOf(1);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->drawCount, 2);
  // A frame one DIP wide on the image's edges, the image unchanged inside it.
  EXPECT_TRUE(Near(PreviewPixel(*after, 24, 528), kBlack));
  EXPECT_TRUE(Near(PreviewPixel(*after, 791, 528), kBlack));
  EXPECT_TRUE(Near(PreviewPixel(*after, 26, 528), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*after, 789, 528), kBlue));
  EXPECT_EQ(appData.Setting("PageBorder"), "1");
}

TEST_F(PrintOptions, AnOrientationChangeWhilePageThreeIsShownShowsTheFirstPage) {
  // After a pagination the dialog leaves the page to the document, which answers
  // with its first page: the user who was looking at page 3 is taken back to page 1.
  ASSERT_NO_FATAL_FAILURE(StartOnLetter());
  qp::sim::ShowPage(3, 816, 1056);
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(qp::sim::DisplayedPage(), 3u);
  ASSERT_TRUE(qp::sim::PreviewPageOf(3));
  const qp::sim::PreviewPage first = *qp::sim::PreviewPageOf(1);

  qp::sim::SetOptionValue(u"PageOrientation", u"Landscape");  // the dialog paginates again
  Outcome o = Settle();
  EXPECT_EQ(o.firstFailure, 0);
  const auto paginations = qp::sim::CallsOf("Paginate");
  ASSERT_EQ(paginations.size(), 2u);
  EXPECT_EQ(paginations.back().page, 3u);  // paginated while page 3 was on display
  const auto makePages = qp::sim::CallsOf("MakePage");
  ASSERT_EQ(makePages.size(), 3u);
  EXPECT_EQ(makePages.back().page, JOB_PAGE_APPLICATION_DEFINED);
  EXPECT_EQ(makePages.back().hr, S_OK);
  EXPECT_EQ(qp::sim::DisplayedPage(), 1u);
  EXPECT_EQ(qp::sim::PreviewPageOf(3)->drawCount, 1);
  EXPECT_GT(qp::sim::PreviewPageOf(1)->drawCount, first.drawCount);  // drawn again
}

}  // namespace

// The page on display is the user's. When the host's poll redraws the pages whose
// scaling went stale, they go into the preview's pages without moving the preview.
class PageOnDisplay : public PrintOptions {
 protected:
  // Every page drawn, the user's page last; what each page's draw count is then.
  std::vector<int> ShowEveryPageEndingOn(UINT32 page) {
    for (UINT32 other = 1; other <= 3; ++other)
      if (other != page) qp::sim::ShowPage(other, 816, 1056);
    qp::sim::ShowPage(page, 816, 1056);
    EXPECT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(qp::sim::DisplayedPage(), page);
    return DrawCounts();
  }
  static std::vector<int> DrawCounts() {
    std::vector<int> counts(3, 0);
    for (const auto& record : qp::sim::PreviewPageRecords())
      if (record.jobPage >= 1 && record.jobPage <= 3) counts[record.jobPage - 1] = record.drawCount;
    return counts;
  }
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const auto& line : appData.Trace()) events.push_back(line.event + "(" + line.mode + ")");
    return events;
  }
};

TEST_F(PageOnDisplay, StaysOnPageTwoWhileThePollRedrawsTheStalePagesOfAScalingChange) {
  ASSERT_NO_FATAL_FAILURE(StartOnLetter());
  const std::vector<int> shown = ShowEveryPageEndingOn(2);
  // The scaling changes; the dialog draws the page on display again at once, so only
  // pages 1 and 3 are left stale for the host's poll.
  qp::sim::SetOptionValue(u"qpScaleMode", u"actual");
  qp::sim::RequestPreviewPage(2, 0, 0);
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(DrawCounts(), (std::vector<int>{shown[0], shown[1] + 1, shown[2]}));
  Outcome o = Settle();
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_EQ(DrawCounts(), (std::vector<int>{shown[0] + 1, shown[1] + 1, shown[2] + 1}));
  const auto events = Events();
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 5, events.end()),
            (std::vector<std::string>{"makepage(actual)", "page-rendered(page=1,mode=1)", "makepage(actual)",
                                      "page-rendered(page=3,mode=1)", "ui-thread-refresh-stale-pages()"}));
  EXPECT_EQ(qp::sim::DisplayedPage(), 2u);
}

TEST_F(PageOnDisplay, StaysOnPageOneWhenAPaperChangeRepaginatesAndThePollRedrawsTheStalePages) {
  ASSERT_NO_FATAL_FAILURE(StartOnLetter());
  const std::vector<int> shown = ShowEveryPageEndingOn(1);
  // A new scaling, then a new paper: the dialog paginates again and leaves the page to
  // the document, which draws its first page with the new scaling; pages 2 and 3 are
  // left stale for the host's poll.
  qp::sim::SetOptionValue(u"qpScaleMode", u"actual");
  qp::sim::SetOptionValue(u"PageMediaSize", u"IsoA5");
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(qp::sim::CallsOf("MakePage").back().page, JOB_PAGE_APPLICATION_DEFINED);
  EXPECT_EQ(qp::sim::DisplayedPage(), 1u);
  Outcome o = Settle();
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_EQ(DrawCounts(), (std::vector<int>{shown[0] + 1, shown[1] + 1, shown[2] + 1}));
  const auto events = Events();
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 5, events.end()),
            (std::vector<std::string>{"makepage(actual)", "page-rendered(page=2,mode=1)", "makepage(actual)",
                                      "page-rendered(page=3,mode=1)", "ui-thread-refresh-stale-pages()"}));
  EXPECT_EQ(qp::sim::DisplayedPage(), 1u);
}
