// The print document: which pages are printed, in what order, what a failure does to
// the job, and the PDF that comes out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/document/document_fixture.h"

using namespace doctest;
using qp::ComPtr;

namespace {

class MakeDocumentTest : public DocumentTest {
 protected:
  // A document served by a renderer; each case uses prefixes of its own so that no
  // image is left over from an earlier case.
  struct Job {
    std::unique_ptr<Renderer> renderer;
    ComPtr<DocumentSource> source;
    ComPtr<FakeJobTarget> target;
  };
  Job Start(const std::string& name, size_t pageCount) {
    Job job;
    std::vector<std::string> prefixes;
    std::vector<Rgb> colors;
    for (size_t i = 0; i < pageCount; ++i) {
      prefixes.push_back(dir + "/" + name + "-p" + std::to_string(i + 1));
      colors.push_back(i % 2 ? kBlue : kRed);
    }
    job.renderer = std::make_unique<Renderer>(prefixes, colors);
    job.source = MakeSource(prefixes);
    job.source->SetRasterPipe(job.renderer->Pipe());
    job.target = qp::Make<FakeJobTarget>(dir + "/" + name + ".pdf");
    return job;
  }
  IInspectable* Options() { return static_cast<IPrintTaskOptionsCore*>(options.Get()); }
};

struct RangeCase {
  const char* name;
  std::vector<std::pair<INT32, INT32>> ranges;
  bool offersRanges;
  std::vector<std::string> requests;
};

TEST_F(MakeDocumentTest, PrintsTheChosenPagesOnceEachInDocumentOrder) {
  const RangeCase cases[] = {
      {"no ranges", {}, true, {"0 300", "1 300", "2 300", "3 300", "4 300", "5 300", "6 300"}},
      {"options without ranges", {{2, 3}}, false, {"0 300", "1 300", "2 300", "3 300", "4 300", "5 300", "6 300"}},
      {"unordered", {{5, 7}, {2, 3}}, true, {"1 300", "2 300", "4 300", "5 300", "6 300"}},
      {"overlapping", {{1, 3}, {2, 4}}, true, {"0 300", "1 300", "2 300", "3 300"}},
      {"single pages", {{7, 7}, {1, 1}}, true, {"0 300", "6 300"}},
  };
  int n = 0;
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    state = std::make_shared<State>(GetCurrentThreadId());
    options = qp::Make<FakeTaskOptions>();
    options->description = Paper();
    options->offersRanges = c.offersRanges;
    for (auto [first, last] : c.ranges) options->AddRange(first, last);
    Job job = Start("ranges" + std::to_string(n++), 7);

    ASSERT_EQ(job.source->MakeDocument(Options(), job.target.Get()), S_OK);
    EXPECT_EQ(job.renderer->Requests(), c.requests);
    EXPECT_EQ(state->documentPages.load(), static_cast<int32_t>(c.requests.size()));
    EXPECT_EQ(job.target->sizes.size(), c.requests.size());
    EXPECT_TRUE(job.target->published);
    EXPECT_EQ(job.target->cancels, 0);
    EXPECT_EQ(state->phase.load(), 96);
    EXPECT_EQ(state->firstFailure.load(), 0);
    // The print job's options become the source's task options.
    EXPECT_EQ(job.source->TaskOptionsForTesting(), static_cast<IPrintTaskOptionsCore*>(options.Get()));
  }
}

struct BadRangeCase {
  const char* name;
  INT32 first, last;
};

TEST_F(MakeDocumentTest, AnImpossibleRangeFailsTheWholeJob) {
  int n = 0;
  for (const BadRangeCase& c : {BadRangeCase{"past the end", 2, 4}, BadRangeCase{"page 0", 0, 2},
                                BadRangeCase{"backwards", 3, 2}}) {
    SCOPED_TRACE(c.name);
    state = std::make_shared<State>(GetCurrentThreadId());
    options = qp::Make<FakeTaskOptions>();
    options->description = Paper();
    options->AddRange(1, 1);
    options->AddRange(c.first, c.last);
    Job job = Start("bad" + std::to_string(n++), 3);
    EXPECT_EQ(job.source->MakeDocument(Options(), job.target.Get()), E_INVALIDARG);
    EXPECT_EQ(state->firstFailure.load(), E_INVALIDARG);
    EXPECT_EQ(state->failurePhase.load(), 100);
    EXPECT_EQ(job.target->cancels, 1);
    EXPECT_FALSE(job.target->published);
    EXPECT_TRUE(job.renderer->Requests().empty());
    EXPECT_EQ(state->documentPages.load(), 0);
  }
}

TEST_F(MakeDocumentTest, AnUnparsableCustomPercentageRefusesToPrintWithoutRecordingAFailure) {
  Job job = Start("percent", 2);
  ComPtr<qp_test::OptionDetails> details = qp_test::NewOptionDetails();
  SetScaling(details.Get(), u"custom", u"abc", u"off");
  job.source->SetOptionDetails(details.Get());
  OpenPreview(job.source.Get());
  int32_t phase = state->phase.load();

  EXPECT_EQ(job.source->MakeDocument(Options(), job.target.Get()), E_INVALIDARG);
  EXPECT_EQ(state->firstFailure.load(), 0);
  EXPECT_EQ(state->phase.load(), phase);
  EXPECT_EQ(job.target->cancels, 0);
  EXPECT_TRUE(job.renderer->Requests().empty());

  // The preview still shows the page, at 100 %.
  EXPECT_EQ(job.source->MakePage(1, 400, 550), S_OK);
  EXPECT_EQ(job.source->ScalingForTesting().percent, 100.0);
  EXPECT_FALSE(job.source->ScalingForTesting().percentValid);
}

TEST_F(MakeDocumentTest, RefusesMissingArgumentsAndAClosedSource) {
  Job job = Start("args", 1);
  EXPECT_EQ(job.source->MakeDocument(nullptr, job.target.Get()), E_ABORT);
  EXPECT_EQ(job.source->MakeDocument(Options(), nullptr), E_ABORT);
  job.source->Close();
  EXPECT_EQ(job.source->MakeDocument(Options(), job.target.Get()), E_ABORT);
  EXPECT_EQ(job.target->cancels, 0);
  EXPECT_EQ(state->firstFailure.load(), 0);
}

TEST_F(MakeDocumentTest, AFailingPageCancelsTheJobAfterThePagesAlreadyAdded) {
  // Page 2's image is not a PNG: page 1 is in the job, then the job is cancelled.
  std::vector<std::string> paths = WritePages("fail", {kRed, kBlue, kRed});
  FILE* f = std::fopen(paths[1].c_str(), "wb");
  std::fputs("garbage", f);
  std::fclose(f);
  ComPtr<DocumentSource> source = MakeSource(paths);
  ComPtr<FakeJobTarget> target = qp::Make<FakeJobTarget>(dir + "/fail.pdf");
  HRESULT hr = source->MakeDocument(Options(), target.Get());
  EXPECT_LT(hr, 0);
  EXPECT_EQ(state->firstFailure.load(), hr);
  EXPECT_EQ(state->failurePhase.load(), 92);
  EXPECT_EQ(state->documentPages.load(), 1);
  EXPECT_EQ(target->cancels, 1);
  EXPECT_FALSE(target->published);
  ComPtr<ID2D1Image> bound;
  source->DevicesForTesting().d2dContext->GetTarget(&bound);
  EXPECT_FALSE(bound);
}

TEST_F(MakeDocumentTest, ClosingDuringAWaitEndsTheJobWithAbort) {
  Job job = Start("close", 2);
  job.renderer->silent = true;
  HRESULT result = S_OK;
  std::thread printSystem([&] { result = job.source->MakeDocument(Options(), job.target.Get()); });
  ASSERT_TRUE(job.renderer->WaitForRequests(1));
  job.source->Close();
  printSystem.join();
  EXPECT_EQ(result, E_ABORT);
  EXPECT_EQ(state->firstFailure.load(), E_ABORT);
  EXPECT_EQ(job.target->cancels, 1);
}

// ---- the PDF ----

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

TEST_F(MakeDocumentTest, ThePdfHasThePagesAtTheirPlaces) {
  ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1"), 0)
      << "poppler-utils is missing: scripts/deps.sh installs it";
  // Page 1 fitted, page 2 (landscape content) fitted, both on 400 x 550 DIP paper.
  std::vector<std::string> paths = WritePages("pdf", {kRed, kBlue});
  ComPtr<DocumentSource> source = MakeSource(paths);
  std::vector<PageEntry> pages = source->PreviewForTesting().Pages();
  pages[1].width = 330;
  pages[1].height = 240;
  source->SetPagesForTesting(std::move(pages));
  source->SetScaling(RenderScaling{Fit, 100.0, true, true});
  ComPtr<FakeJobTarget> target = qp::Make<FakeJobTarget>(dir + "/out.pdf");
  ASSERT_EQ(source->MakeDocument(Options(), target.Get()), S_OK);
  ASSERT_TRUE(target->published);
  ASSERT_EQ(target->sizes.size(), 2u);
  EXPECT_EQ(target->sizes[0].first, 400.0);
  EXPECT_EQ(target->sizes[0].second, 550.0);

  std::string info = RunCommand("pdfinfo -f 1 -l 2 '" + target->outputPath + "'");
  // pdfinfo pads its labels with a varying number of spaces: compare with runs of
  // spaces collapsed into one.
  std::string flat;
  for (char c : info)
    if (c != ' ' || flat.empty() || flat.back() != ' ') flat += c;
  EXPECT_NE(flat.find("\nPages: 2\n"), std::string::npos) << info;
  // 400 x 550 DIPs are 300 x 412.5 points.
  EXPECT_NE(flat.find("Page 1 size: 300 x 412.5 pts"), std::string::npos) << info;
  EXPECT_NE(flat.find("Page 2 size: 300 x 412.5 pts"), std::string::npos) << info;

  // Rasterised at 96 dpi, one pixel per DIP.
  std::string base = dir + "/raster";
  ASSERT_EQ(std::system(("pdftoppm -r 96 -f 2 -l 2 -singlefile '" + target->outputPath + "' '" + base + "'").c_str()),
            0);
  Pixels page;
  ASSERT_TRUE(ReadPpm(base + ".ppm", page));
  ASSERT_EQ(page.width, 400u);
  ASSERT_EQ(page.height, 550u);
  // Fit in the printable area: (20, 144.09)-(380, 405.91), framed in black.
  EXPECT_TRUE(Near(page.At(200, 275), kBlue, 24));
  EXPECT_TRUE(Near(page.At(200, 130), kWhite, 24));
  EXPECT_TRUE(Near(page.At(200, 420), kWhite, 24));
  EXPECT_TRUE(Near(page.At(10, 275), kWhite, 24));
  EXPECT_TRUE(Near(page.At(20, 275), kBlack, 60));
  EXPECT_TRUE(Near(page.At(379, 275), kBlack, 60));
}

}  // namespace
