// The typical print from start to finish, through the four exports, with the stand-in
// dialog as the user and a renderer thread writing real PNG files: the options the
// dialog shows, the preview pixels, a switch to a custom percentage with its stale
// page redraws, the remembered settings, and the printed PDF.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/scenarios/host.h"

namespace {

using scenario::Host;
using scenario::Outcome;
using TypicalPrint = Host;
using Ids = std::vector<std::u16string>;

using scenario::kBlue;
using scenario::kWhite;
using scenario::Near;
using scenario::PreviewPixel;
using scenario::Rgb;

std::vector<std::string> Events(const std::vector<qp_test::TraceLine>& lines, size_t from) {
  std::vector<std::string> events;
  for (size_t i = from; i < lines.size(); ++i) events.push_back(lines[i].event);
  return events;
}

// The pages of the "page-rendered" lines from index from on, in order.
std::vector<std::string> RenderedPages(const std::vector<qp_test::TraceLine>& lines, size_t from) {
  std::vector<std::string> pages;
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].event == "page-rendered") pages.push_back(lines[i].mode);
  return pages;
}

// A binary PPM (P6) as pdftoppm writes it.
struct Ppm {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool ReadPpm(const std::string& path, Ppm& out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maxValue = 0;
  in >> magic >> out.width >> out.height >> maxValue;
  if (!in || magic != "P6" || maxValue != 255) return false;
  in.get();
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
  return static_cast<bool>(in);
}

TEST_F(TypicalPrint, FromStartToThePrintedPdf) {
  // Three letter pages on letter paper: 816 x 1056 DIPs, printable inside a quarter
  // inch (24 DIPs) on each side.
  // The dialog asks for previews at the paper's size, so one pixel is one DIP.
  auto model = qp::sim::GetPrinterModel();
  model.initialPreviewWidth = 816;
  model.initialPreviewHeight = 1056;
  qp::sim::SetPrinterModel(model);
  UseRenderer();
  paperWidthMm = 215.9;
  paperHeightMm = 279.4;
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());

  // The options as the dialog first shows them: the saved mode is the default "fit",
  // so no percentage.
  EXPECT_EQ(qp::sim::DisplayedOptions(),
            (Ids{u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpPageBorder", u"PageMediaSize",
                 u"JobDuplexAllDocumentsContiguously", u"JobCopiesAllDocuments", u"CustomPageRanges"}));
  EXPECT_EQ(qp::sim::Option(u"qpScaleMode")->value, u"fit");
  EXPECT_EQ(qp::sim::Option(u"qpOrientation")->value, u"auto");
  EXPECT_EQ(qp::sim::Option(u"qpPageBorder")->value, u"off");
  EXPECT_EQ(qp::sim::Option(u"qpPageBorder")->displayName, u"Label 10");
  EXPECT_EQ(qp::sim::JobPageCount(), std::optional<UINT32>(3));
  EXPECT_EQ(renderer->Requests(), std::vector<std::string>{"0 120"});

  // Page 1, fitted into the printable area: (24, 31.1) to (792, 1024.9).
  auto page1 = qp::sim::PreviewPageOf(1);
  ASSERT_TRUE(page1);
  ASSERT_EQ(page1->pixelWidth, 816u);
  ASSERT_EQ(page1->pixelHeight, 1056u);
  ASSERT_FALSE(page1->bgra.empty());
  EXPECT_TRUE(Near(PreviewPixel(*page1, 30, 528), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 786, 528), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 37), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 1019), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 26), kWhite));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 1030), kWhite));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 12, 528), kWhite));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 804, 528), kWhite));
  scenario::KeepForLooking(*page1, "preview-page-1-fit");

  Outcome o = Poll();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_EQ(o.previewPages, 1);

  // The user looks at pages 3 and 2, so that 1, 2 and 3 are drawn and 2 is on display.
  qp::sim::ShowPage(3, 816, 1056);
  qp::sim::ShowPage(2, 816, 1056);
  ASSERT_TRUE(qp::sim::WaitIdle());
  const size_t traceBefore = appData.Trace().size();

  // Custom 50 %.
  qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
  qp::sim::SetOptionValue(u"qpScalePercent", u"50");
  ASSERT_TRUE(qp::sim::WaitIdle());
  auto trace = appData.Trace();
  EXPECT_EQ(Events(trace, traceBefore),
            (std::vector<std::string>{"option-changed", "set-scaling-queued", "refresh", "option-changed",
                                      "set-scaling-queued", "refresh"}));
  ASSERT_EQ(trace.size(), traceBefore + 6);
  EXPECT_EQ(trace[traceBefore + 4].mode, "custom");
  EXPECT_EQ(trace[traceBefore + 4].percent, "50.00");

  // The next poll on the host's thread shows the percentage after the mode and redraws
  // the stale pages, the one on display last.
  const size_t traceBeforePoll = trace.size();
  o = Poll();
  ASSERT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(qp::sim::DisplayedOptions(),
            (Ids{u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpScalePercent", u"qpPageBorder",
                 u"PageMediaSize", u"JobDuplexAllDocumentsContiguously", u"JobCopiesAllDocuments",
                 u"CustomPageRanges"}));
  trace = appData.Trace();
  EXPECT_EQ(RenderedPages(trace, traceBeforePoll),
            (std::vector<std::string>{"page=1,mode=2", "page=3,mode=2", "page=2,mode=2"}));
  EXPECT_EQ(Events(trace, traceBeforePoll),
            (std::vector<std::string>{"ui-percent-visibility", "makepage", "page-rendered", "makepage",
                                      "page-rendered", "makepage", "page-rendered",
                                      "ui-thread-refresh-stale-pages"}));
  ASSERT_GT(trace.size(), traceBeforePoll);
  EXPECT_EQ(trace[traceBeforePoll].mode, "visible");
  EXPECT_EQ(trace.back().hresult, "0x00000000");
  EXPECT_EQ(Poll().previewPages, 6);

  // Page 1 at 50 %, centred on the paper: (204, 264) to (612, 792).
  page1 = qp::sim::PreviewPageOf(1);
  ASSERT_TRUE(page1);
  EXPECT_EQ(page1->drawCount, 2);
  EXPECT_TRUE(Near(PreviewPixel(*page1, 208, 528), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 608, 528), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 268), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 788), kBlue));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 198, 528), kWhite));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 618, 528), kWhite));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 258), kWhite));
  EXPECT_TRUE(Near(PreviewPixel(*page1, 408, 798), kWhite));
  scenario::KeepForLooking(*page1, "preview-page-1-custom-50");

  // The choices are remembered for the next start.
  EXPECT_EQ(appData.Setting("Mode"), "custom");
  EXPECT_EQ(appData.Setting("Percent"), "50");
  EXPECT_EQ(appData.Setting("Orientation"), "auto");
  EXPECT_EQ(appData.Setting("PageBorder"), "0");

  // Print: every page at 300 dpi into a real PDF job.
  qp::sim::Print();
  o = Settle();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_EQ(o.documentPages, 3);
  auto requests = renderer->Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
            (std::vector<std::string>{"0 300", "1 300", "2 300"}));
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->closed);
  EXPECT_FALSE(job->cancelled);
  ASSERT_EQ(job->pageSizesDips.size(), 3u);
  EXPECT_EQ(job->pageSizesDips[0], (std::pair<double, double>{816, 1056}));
  ASSERT_FALSE(job->outputPath.empty());
  scenario::KeepForLooking(job->outputPath, "job.pdf");
#if defined(_WIN32)
  // Poppler cannot run inside Wine: tests/windows/check_wine_job.sh reads the kept job.
  return;
#endif

  ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0)
      << "poppler-utils is missing: scripts/deps.sh installs it";
  // Page 2 rasterised at 96 dpi, one pixel per DIP: the image at 50 % on the paper.
  const std::string base = appData.Dir() + "/printed";
  ASSERT_EQ(std::system(("pdftoppm -r 96 -f 2 -l 2 -singlefile '" + job->outputPath + "' '" + base + "'").c_str()), 0);
  Ppm printed;
  ASSERT_TRUE(ReadPpm(base + ".ppm", printed));
  ASSERT_EQ(printed.width, 816u);
  ASSERT_EQ(printed.height, 1056u);
  EXPECT_TRUE(Near(printed.At(208, 528), kBlue, 40));
  EXPECT_TRUE(Near(printed.At(608, 528), kBlue, 40));
  EXPECT_TRUE(Near(printed.At(408, 268), kBlue, 40));
  EXPECT_TRUE(Near(printed.At(198, 528), kWhite, 40));
  EXPECT_TRUE(Near(printed.At(408, 798), kWhite, 40));
}

}  // namespace
