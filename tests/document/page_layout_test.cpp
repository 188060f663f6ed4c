// Page layout with worked numbers: a 240 x 330 point page (320 x 440 DIPs) on paper of
// 400 x 550 DIPs whose printable area is (20, 25, 360, 500).
#include "document/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using ABI::Windows::Foundation::Rect;
using ABI::Windows::Foundation::Size;
using ABI::Windows::Graphics::Printing::PrintPageDescription;

namespace {

PrintPageDescription Paper() {
  PrintPageDescription d{};
  d.PageSize = Size{400.0f, 550.0f};
  d.ImageableRect = Rect{20.0f, 25.0f, 360.0f, 500.0f};
  d.DpiX = 96;
  d.DpiY = 96;
  return d;
}

RenderScaling Scaling(int32_t mode, double percent = 100.0, bool border = false) {
  RenderScaling s;
  s.mode = mode;
  s.percent = percent;
  s.pageBorder = border;
  return s;
}

struct RectCase {
  const char* name;
  float width, height;
  RenderScaling scaling;
  D2D1_RECT_F expected;
};

TEST(ComputeImageRect, WorkedExamples) {
  const RectCase cases[] = {
      // r = 360 / 320: fills the printable area's width, centred in it.
      {"fit", 240, 330, Scaling(Fit), {20.0f, 27.5f, 380.0f, 522.5f}},
      // true size, centred on the paper (not on the printable area)
      {"actual", 240, 330, Scaling(Actual), {40.0f, 55.0f, 360.0f, 495.0f}},
      {"custom 50", 240, 330, Scaling(Custom, 50.0), {120.0f, 165.0f, 280.0f, 385.0f}},
      {"custom 200", 240, 330, Scaling(Custom, 200.0), {-120.0f, -165.0f, 520.0f, 715.0f}},
      // landscape content on portrait paper: r = 360 / 440, centred vertically
      {"fit landscape", 330, 240, Scaling(Fit), {20.0f, 144.0909f, 380.0f, 405.9091f}},
      // an unknown mode places like actual size
      {"unknown mode", 240, 330, Scaling(7), {40.0f, 55.0f, 360.0f, 495.0f}},
      // a small page is enlarged to fit: 72 x 72 points is 96 x 96 DIPs, r = 360 / 96
      {"fit enlarges", 72, 72, Scaling(Fit), {20.0f, 95.0f, 380.0f, 455.0f}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    D2D1_RECT_F r = ComputeImageRect(c.width, c.height, Paper(), c.scaling);
    EXPECT_NEAR(r.left, c.expected.left, 1e-3);
    EXPECT_NEAR(r.top, c.expected.top, 1e-3);
    EXPECT_NEAR(r.right, c.expected.right, 1e-3);
    EXPECT_NEAR(r.bottom, c.expected.bottom, 1e-3);
  }
}

TEST(ComputeImageRect, CustomFactorIsTakenInDoublePrecisionAndDoesNotDependOnBorder) {
  // 33.33 % of 320 DIPs; the border flag never moves the image.
  D2D1_RECT_F plain = ComputeImageRect(240, 330, Paper(), Scaling(Custom, 33.33));
  D2D1_RECT_F framed = ComputeImageRect(240, 330, Paper(), Scaling(Custom, 33.33, true));
  float factor = static_cast<float>(33.33 / 100.0);
  EXPECT_FLOAT_EQ(plain.right - plain.left, 320.0f * factor);
  EXPECT_EQ(plain.left, framed.left);
  EXPECT_EQ(plain.bottom, framed.bottom);
}

TEST(PageLayout, ClipIsThePrintableAreaAndTheBorderLiesInsideTheImage) {
  D2D1_RECT_F clip = PrintableClipRect(Paper());
  EXPECT_EQ(clip.left, 20.0f);
  EXPECT_EQ(clip.top, 25.0f);
  EXPECT_EQ(clip.right, 380.0f);
  EXPECT_EQ(clip.bottom, 525.0f);

  D2D1_RECT_F border = PageBorderRect(D2D1_RECT_F{40.0f, 55.0f, 360.0f, 495.0f});
  EXPECT_EQ(border.left, 40.5f);
  EXPECT_EQ(border.top, 55.5f);
  EXPECT_EQ(border.right, 359.5f);
  EXPECT_EQ(border.bottom, 494.5f);
}

struct SurfaceCase {
  const char* name;
  float requestedWidth, requestedHeight;
  float scale;
  uint32_t pixelWidth, pixelHeight;
};

TEST(ComputePreviewSurface, WorkedExamples) {
  const SurfaceCase cases[] = {
      {"half size", 200, 330, 0.5f, 200, 275},
      // not positive on either axis: the default 800 x 1100
      {"zero", 0, 0, 2.0f, 800, 1100},
      {"negative width", -1, 330, 2.0f, 800, 1100},
      {"nan", NAN, 330, 2.0f, 800, 1100},
      // ten times the default: the 4096-pixel cap on the longer side wins
      {"capped", 8000, 11000, 4096.0f / 550.0f, 2979, 4096},
      // the smaller of the two ratios decides: 1 DIP on the width
      {"narrow", 400, 5000, 1.0f, 400, 550},
      // a tiny request still gives a surface of one pixel
      {"tiny", 0.0001f, 0.0001f, 0.0001f / 550.0f, 1, 1},
  };
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewSurface s = ComputePreviewSurface(PreviewSize{c.requestedWidth, c.requestedHeight}, Paper());
    EXPECT_FLOAT_EQ(s.scale, c.scale);
    EXPECT_EQ(s.pixelWidth, c.pixelWidth);
    EXPECT_EQ(s.pixelHeight, c.pixelHeight);
    EXPECT_FLOAT_EQ(s.Dpi(), c.scale * 96.0f);
  }
  EXPECT_FLOAT_EQ(ComputePreviewSurface(PreviewSize{200, 330}, Paper()).Dpi(), 48.0f);
  EXPECT_FLOAT_EQ(ComputePreviewSurface(PreviewSize{0, 0}, Paper()).Dpi(), 192.0f);
}

TEST(ComputePreviewSurface, LandscapePaperCapsTheWidth) {
  PrintPageDescription landscape{};
  landscape.PageSize = Size{550.0f, 400.0f};
  landscape.ImageableRect = Rect{25.0f, 20.0f, 500.0f, 360.0f};
  PreviewSurface s = ComputePreviewSurface(PreviewSize{100000, 100000}, landscape);
  EXPECT_EQ(s.pixelWidth, 4096u);
  EXPECT_EQ(s.pixelHeight, 2979u);
}

}  // namespace
