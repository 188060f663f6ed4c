// Preview pages: what MakePage draws, where, what it records and what it refuses; and
// the re-reading of the dialog's options before each drawing.
#include <gtest/gtest.h>

#include "platform/com/fault.h"
#include "platform/graphics/wincodec.h"
#include "tests/document/document_fixture.h"

using namespace doctest;
using qp::ComPtr;

namespace {

class MakePageTest : public DocumentTest {
 protected:
  ComPtr<DocumentSource> Open(const std::vector<Rgb>& colors, double width = 240, double height = 330) {
    ComPtr<DocumentSource> source = MakeSource(WritePages("page", colors), width, height);
    OpenPreview(source.Get());
    return source;
  }
};

TEST_F(MakePageTest, DrawsThePageIntoASurfaceOfTheRequestedSize) {
  ComPtr<DocumentSource> source = Open({kRed, kBlue});
  ASSERT_EQ(source->MakePage(2, 200, 330), S_OK);
  ASSERT_EQ(preview->pages.size(), 1u);
  const DeliveredPage& page = preview->pages[0];
  EXPECT_EQ(page.jobPage, 2u);
  EXPECT_EQ(page.pixels.width, 200u);
  EXPECT_EQ(page.pixels.height, 275u);
  EXPECT_FLOAT_EQ(page.dpiX, 48.0f);
  EXPECT_FLOAT_EQ(page.dpiY, 48.0f);
  // Fit at half scale: the page covers (10, 13.75)-(190, 261.25) in pixels.
  EXPECT_TRUE(Near(page.pixels.At(100, 137), kBlue));
  EXPECT_TRUE(Near(page.pixels.At(5, 137), kWhite));
  EXPECT_TRUE(Near(page.pixels.At(100, 5), kWhite));

  EXPECT_EQ(state->previewPages.load(), 1);
  EXPECT_EQ(state->phase.load(), 96);
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 2u);
  EXPECT_EQ(source->PreviewForTesting().Shown().width, 200.0f);
  EXPECT_EQ(source->PreviewForTesting().Shown().height, 330.0f);
  const PageRenderRecord record = source->PreviewForTesting().Record(2);
  EXPECT_TRUE(record.drawn);
  EXPECT_EQ(record.width, 200.0f);
  EXPECT_EQ(record.height, 330.0f);
  EXPECT_EQ(record.scaling, source->ScalingForTesting());
  EXPECT_FALSE(source->PreviewForTesting().Record(1).drawn);

  std::vector<TraceLine> trace = Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (TraceLine{"page-rendered", "page=2,mode=0", "100.00", "0x00000000"}));
}

TEST_F(MakePageTest, PageChoiceAndRequestedSize) {
  ComPtr<DocumentSource> source = Open({kRed, kBlue});
  // The print system leaves the choice to us: page 1.
  ASSERT_EQ(source->MakePage(0xFFFFFFFFu, 400, 550), S_OK);
  ASSERT_EQ(preview->pages.size(), 1u);
  EXPECT_EQ(preview->pages[0].jobPage, 1u);
  EXPECT_TRUE(Near(preview->pages[0].pixels.At(200, 275), kRed));
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 1u);

  // No size: drawn as for 800 x 1100, and that is what is remembered.
  ASSERT_EQ(source->MakePage(2, 0, 0), S_OK);
  ASSERT_EQ(preview->pages.size(), 2u);
  EXPECT_EQ(preview->pages[1].pixels.width, 800u);
  EXPECT_EQ(preview->pages[1].pixels.height, 1100u);
  EXPECT_FLOAT_EQ(preview->pages[1].dpiX, 192.0f);
  EXPECT_EQ(source->PreviewForTesting().Shown().width, 800.0f);
  EXPECT_EQ(source->PreviewForTesting().Shown().height, 1100.0f);
  EXPECT_EQ(source->PreviewForTesting().Record(2).width, 800.0f);
  EXPECT_EQ(source->PreviewForTesting().Record(2).height, 1100.0f);

  // Page 0 and one past the end are refused before anything is drawn or recorded.
  for (UINT32 bad : {0u, 3u}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(source->MakePage(bad, 400, 550), E_INVALIDARG);
  }
  EXPECT_EQ(preview->pages.size(), 2u);
  EXPECT_EQ(state->firstFailure.load(), 0);
  EXPECT_EQ(state->previewPages.load(), 2);
  EXPECT_EQ(source->PreviewForTesting().Shown().page, 2u);
}

TEST_F(MakePageTest, UnreadableImagesAreRecordedAtTheDecodingPhase) {
  struct Case {
    const char* name;
    bool write;  // write a file that is not an image; else no file at all
    HRESULT expected;
  };
  for (const Case& c : {Case{"not an image", true, WINCODEC_ERR_COMPONENTNOTFOUND},
                        Case{"missing", false, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}}) {
    SCOPED_TRACE(c.name);
    state = std::make_shared<State>(GetCurrentThreadId());
    std::string path = dir + "/broken.png";
    std::remove(path.c_str());
    if (c.write) {
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fputs("this is not a PNG file", f);
      std::fclose(f);
    }
    ComPtr<DocumentSource> source = MakeSource({path});
    OpenPreview(source.Get());
    EXPECT_EQ(source->MakePage(1, 400, 550), c.expected);
    EXPECT_EQ(state->firstFailure.load(), c.expected);
    EXPECT_EQ(state->failurePhase.load(), 92);
    EXPECT_EQ(state->previewPages.load(), 0);
    EXPECT_FALSE(source->PreviewForTesting().Record(1).drawn);
    // The page was asked for, so it is the page on display even though it failed.
    EXPECT_EQ(source->PreviewForTesting().Shown().page, 1u);
    // The context was left without a target: the next page draws normally.
    WriteSolidPng(path, 60, 80, kGreen);
    EXPECT_EQ(source->MakePage(1, 400, 550), S_OK);
    EXPECT_TRUE(Near(preview->pages.back().pixels.At(200, 275), kGreen));
  }
}

TEST_F(MakePageTest, FailuresAfterDrawingBeganReleaseTheTarget) {
  ComPtr<DocumentSource> source = Open({kRed});
  const HRESULT kLost = QP_HR(0x887A0005);
  struct Case {
    const char* operation;
    int phase;
  };
  for (const Case& c : {Case{"ID2D1DeviceContext::CreateBitmapFromWicBitmap", 95},
                        Case{"ID3D11Device::CreateTexture2D", 90}}) {
    SCOPED_TRACE(c.operation);
    state = std::make_shared<State>(GetCurrentThreadId());
    source->SetStateForTesting(state);
    qp::fault::Inject(c.operation, kLost);
    EXPECT_EQ(source->MakePage(1, 400, 550), kLost);
    qp::fault::Reset();
    EXPECT_EQ(state->failurePhase.load(), c.phase);
    ComPtr<ID2D1Image> target;
    source->DevicesForTesting().d2dContext->GetTarget(&target);
    EXPECT_FALSE(target);
  }
  qp_test::FailEveryCall("IPrintPreviewDxgiPackageTarget::DrawPage", kLost);
  EXPECT_EQ(source->MakePage(1, 400, 550), kLost);
  EXPECT_FALSE(source->PreviewForTesting().Record(1).drawn);
  qp::fault::Reset();
  EXPECT_EQ(source->MakePage(1, 400, 550), S_OK);
  EXPECT_EQ(state->previewPages.load(), 1);
}

TEST_F(MakePageTest, WithoutTaskOptionsTheRequestFailsAndIsRecorded) {
  ComPtr<DocumentSource> source = MakeSource(WritePages("page", {kRed}));
  ComPtr<IPrintPreviewPageCollection> collection;
  ASSERT_EQ(source->GetPreviewPageCollection(preview.Get(), &collection), S_OK);
  EXPECT_EQ(source->MakePage(1, 400, 550), E_ABORT);
  EXPECT_EQ(state->firstFailure.load(), E_ABORT);
  EXPECT_EQ(state->failurePhase.load(), 90);
}

// ---- placement in the captured pixels ----

TEST_F(MakePageTest, FitIsCentredInThePrintableArea) {
  // Landscape content on portrait paper at one pixel per DIP: the image covers
  // (20, 144.09)-(380, 405.91).
  ComPtr<DocumentSource> source = Open({kRed}, 330, 240);
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  const Pixels& p = preview->pages.back().pixels;
  ASSERT_EQ(p.width, 400u);
  ASSERT_EQ(p.height, 550u);
  EXPECT_TRUE(Near(p.At(200, 275), kRed));
  EXPECT_TRUE(Near(p.At(22, 150), kRed));
  EXPECT_TRUE(Near(p.At(377, 400), kRed));
  EXPECT_TRUE(Near(p.At(200, 140), kWhite));
  EXPECT_TRUE(Near(p.At(200, 410), kWhite));
  EXPECT_TRUE(Near(p.At(17, 275), kWhite));
  EXPECT_TRUE(Near(p.At(383, 275), kWhite));
  // Centred: as much white above as below.
  int top = 0, bottom = 549;
  while (top < 550 && !Near(p.At(200, top), kRed, 60)) ++top;
  while (bottom >= 0 && !Near(p.At(200, bottom), kRed, 60)) --bottom;
  EXPECT_NEAR(top, 144, 1);
  EXPECT_NEAR(549 - bottom, 144, 1);
}

TEST_F(MakePageTest, ActualSizeIsCutAtThePrintableAreaAndNothingLiesOutside) {
  // A page larger than the paper: 400 x 550 points is 533 x 733 DIPs.
  ComPtr<DocumentSource> source = Open({kBlue}, 400, 550);
  source->SetScaling(RenderScaling{Actual, 100.0, true, false});
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  const Pixels& p = preview->pages.back().pixels;
  ASSERT_EQ(p.width, 400u);
  size_t outsideNotWhite = 0, insideNotBlue = 0;
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      bool inside = x >= 20 && x < 380 && y >= 25 && y < 525;
      Rgb c = p.At(x, y);
      if (inside && !Near(c, kBlue)) ++insideNotBlue;
      if (!inside && !(c.r == 255 && c.g == 255 && c.b == 255)) ++outsideNotWhite;
    }
  }
  EXPECT_EQ(outsideNotWhite, 0u);
  EXPECT_EQ(insideNotBlue, 0u);
}

TEST_F(MakePageTest, BorderIsABlackLineJustInsideTheImage) {
  ComPtr<DocumentSource> source = Open({kGreen});
  source->SetScaling(RenderScaling{Actual, 100.0, true, true});
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  // Actual: the image covers (40, 55)-(360, 495); the frame's columns are 40 and 359,
  // its rows 55 and 494.
  const Pixels& p = preview->pages.back().pixels;
  for (uint32_t y : {100u, 275u, 450u}) {
    EXPECT_TRUE(Near(p.At(40, y), kBlack)) << y;
    EXPECT_TRUE(Near(p.At(359, y), kBlack)) << y;
    EXPECT_TRUE(Near(p.At(39, y), kWhite)) << y;
    EXPECT_TRUE(Near(p.At(360, y), kWhite)) << y;
    EXPECT_TRUE(Near(p.At(42, y), kGreen)) << y;
  }
  for (uint32_t x : {100u, 200u, 300u}) {
    EXPECT_TRUE(Near(p.At(x, 55), kBlack)) << x;
    EXPECT_TRUE(Near(p.At(x, 494), kBlack)) << x;
    EXPECT_TRUE(Near(p.At(x, 54), kWhite)) << x;
    EXPECT_TRUE(Near(p.At(x, 495), kWhite)) << x;
  }
}

// ---- the raster pipe ----

TEST_F(MakePageTest, TheRendererIsAskedOnceAndItsFileServesLaterDrawings) {
  std::vector<std::string> prefixes = {dir + "/doc-p1", dir + "/doc-p2"};
  Renderer renderer(prefixes, {kRed, kBlue});
  ComPtr<DocumentSource> source = MakeSource(prefixes);
  source->SetRasterPipe(renderer.Pipe());
  OpenPreview(source.Get());

  ASSERT_EQ(source->MakePage(2, 400, 550), S_OK);
  ASSERT_EQ(source->MakePage(2, 400, 550), S_OK);
  EXPECT_EQ(renderer.Requests(), std::vector<std::string>{"1 120"});
  ASSERT_EQ(preview->pages.size(), 2u);
  EXPECT_TRUE(Near(preview->pages[0].pixels.At(200, 275), kBlue));
  EXPECT_TRUE(Near(preview->pages[1].pixels.At(200, 275), kBlue));
  EXPECT_EQ(state->previewPages.load(), 2);
}

TEST_F(MakePageTest, ClosingStopsAWaitingRequestAndFreesTheLock) {
  std::vector<std::string> prefixes = {dir + "/slow-p1"};
  Renderer renderer(prefixes, {kRed});
  renderer.silent = true;
  ComPtr<DocumentSource> source = MakeSource(prefixes);
  source->SetRasterPipe(renderer.Pipe());
  OpenPreview(source.Get());

  HRESULT result = S_OK;
  std::thread printSystem([&] { result = source->MakePage(1, 400, 550); });
  ASSERT_TRUE(renderer.WaitForRequests(1));
  source->Close();
  printSystem.join();
  EXPECT_EQ(result, E_ABORT);
  EXPECT_EQ(state->firstFailure.load(), E_ABORT);
  EXPECT_EQ(state->failurePhase.load(), 91);
}

// ---- re-reading the options ----

struct OptionCase {
  const char* name;
  const char16_t* mode;
  const char16_t* percent;
  const char16_t* border;
  RenderScaling expected;
  const char* event;
  HRESULT traced;
};

TEST_F(MakePageTest, DrawingUsesTheOptionValuesTheDialogHoldsNow) {
  ComPtr<DocumentSource> source = Open({kRed});
  ComPtr<qp_test::OptionDetails> details = qp_test::NewOptionDetails();
  source->SetOptionDetails(details.Get());
  const RenderScaling before{Custom, 40.0, true, true};
  const OptionCase cases[] = {
      {"custom 50", u"custom", u"50", u"off", {Custom, 50.0, true, false}, "makepage", S_OK},
      {"fit ignores the percentage", u"fit", u"250", u"on", {Fit, 100.0, true, true}, "makepage", S_OK},
      {"actual", u"actual", u"x", u"off", {Actual, 100.0, true, false}, "makepage", S_OK},
      {"three decimals", u"custom", u"12.345", u"off", {Custom, 100.0, false, false}, "makepage", E_INVALIDARG},
      {"below 1", u"custom", u"0.5", u"off", {Custom, 100.0, false, false}, "makepage", E_INVALIDARG},
      {"border in capitals", u"fit", u"100", u"ON", {Fit, 100.0, true, false}, "makepage", S_OK},
      {"border with a space", u"fit", u"100", u"on ", {Fit, 100.0, true, false}, "makepage", S_OK},
      {"mode in capitals", u"Fit", u"100", u"on", before, "makepage-invalid-mode", E_INVALIDARG},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestartTraceLog();
    source->SetScalingForTesting(before);
    SetScaling(details.Get(), c.mode, c.percent, c.border);
    ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
    const RenderScaling now = source->ScalingForTesting();
    EXPECT_EQ(now, c.expected);
    EXPECT_EQ(source->PreviewForTesting().Record(1).scaling, c.expected);
    std::vector<TraceLine> trace = Trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], (TraceLine{c.event, Utf8(c.mode), Utf8(c.percent), Hex(c.traced)}));
    EXPECT_EQ(trace[1].event, "page-rendered");
  }
}

TEST_F(MakePageTest, AnOptionWithoutAValueKeepsTheScalingAndIsTraced) {
  ComPtr<DocumentSource> source = Open({kRed});
  ComPtr<qp_test::OptionDetails> details = qp_test::NewOptionDetails();
  SetScaling(details.Get(), u"custom", u"50", u"on");
  const HRESULT kNotYet = QP_HR(0x8000000E);
  qp_test::FailEveryCall("IPrintOptionDetails::get_Value", kNotYet, u"qpPageBorder");
  source->SetOptionDetails(details.Get());
  const RenderScaling before{Actual, 100.0, true, false};
  source->SetScalingForTesting(before);
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  EXPECT_EQ(source->ScalingForTesting(), before);
  std::vector<TraceLine> trace = Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0], (TraceLine{"makepage-value-not-ready", "", "", Hex(kNotYet)}));

  // An option missing from the dialog altogether reads the same way.
  RestartTraceLog();
  qp::fault::Reset();
  details = qp_test::NewOptionDetails();
  SetScaling(details.Get(), nullptr, u"50", u"on");
  source->SetOptionDetails(details.Get());
  ASSERT_EQ(source->MakePage(1, 400, 550), S_OK);
  trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].event, "makepage-value-not-ready");
  EXPECT_EQ(trace[0].hresult, Hex(E_BOUNDS));
}

}  // namespace
