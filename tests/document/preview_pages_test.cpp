// The preview's bookkeeping with worked examples: four pages, what the print system
// asked for and what was drawn, and what a refresh then redraws, in which order and at
// which sizes.
#include "document/preview_pages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const RenderScaling kFit{Fit, 100.0, true, false};
const RenderScaling kHalf{Custom, 50.0, true, false};
const RenderScaling kFitFramed{Fit, 100.0, true, true};
const RenderScaling kHalfUnparsed{Custom, 50.0, false, false};

PreviewPages FourPages() {
  return PreviewPages({{u"a", 612, 792}, {u"b", 842, 595}, {u"c", 288, 432}, {u"d", 612, 792}});
}

// One thing that happened to the preview: the print system asked for a page (Show), or
// a drawing of it at the given size went to the preview (Draw).
struct Step {
  enum Kind { Show, Draw } kind;
  uint32_t page;
  float width, height;
  RenderScaling scaling = kFit;
};

void Play(PreviewPages& preview, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const PreviewSize size{step.width, step.height};
    if (step.kind == Step::Show) {
      preview.Show(step.page, size);
    } else {
      preview.RecordDrawing(step.page, step.scaling, size);
    }
  }
}

struct StaleCase {
  const char* name;
  std::vector<Step> steps;
  RenderScaling inForce;
  std::vector<uint32_t> pages;  // redrawn in this order
};

TEST(PreviewPages, StalePagesAndTheirOrder) {
  const StaleCase cases[] = {
      {"nothing drawn yet", {}, kHalf, {}},
      {"only asked for, never drawn", {{Step::Show, 2, 400, 550}}, kHalf, {}},
      {"every drawn page up to date",
       {{Step::Show, 1, 400, 550}, {Step::Draw, 1, 400, 550}, {Step::Show, 3, 400, 550}, {Step::Draw, 3, 400, 550}},
       kFit,
       {}},
      // Drawn 1, 3, 2 with the page on display 2: page order, the page on display last.
      {"the page on display last",
       {{Step::Show, 1, 400, 550},
        {Step::Draw, 1, 400, 550},
        {Step::Show, 3, 200, 275},
        {Step::Draw, 3, 200, 275},
        {Step::Show, 2, 400, 550},
        {Step::Draw, 2, 400, 550}},
       kHalf,
       {1, 3, 2}},
      // The page on display was drawn with the values in force: only the others.
      {"the page on display up to date",
       {{Step::Show, 1, 400, 550},
        {Step::Draw, 1, 400, 550},
        {Step::Show, 4, 400, 550},
        {Step::Draw, 4, 400, 550},
        {Step::Show, 2, 400, 550},
        {Step::Draw, 2, 400, 550, kHalf}},
       kHalf,
       {1, 4}},
      // Every value counts: the border alone, or a percentage that did not parse.
      {"only the border differs",
       {{Step::Show, 3, 400, 550}, {Step::Draw, 3, 400, 550}, {Step::Draw, 1, 400, 550, kFitFramed}},
       kFitFramed,
       {3}},
      {"only the percentage's validity differs",
       {{Step::Show, 2, 400, 550}, {Step::Draw, 2, 400, 550, kHalfUnparsed}},
       kHalf,
       {2}},
      // The page on display failed to draw: its older drawing is still stale, and last.
      {"the page on display's last drawing failed",
       {{Step::Show, 1, 400, 550},
        {Step::Draw, 1, 400, 550},
        {Step::Show, 2, 400, 550},
        {Step::Draw, 2, 400, 550},
        {Step::Show, 1, 400, 550}},
       kHalf,
       {2, 1}},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewPages preview = FourPages();
    Play(preview, c.steps);
    std::vector<uint32_t> pages;
    for (const PreviewPage& stale : preview.StalePages(c.inForce)) pages.push_back(stale.page);
    EXPECT_EQ(pages, c.pages);
  }
}

TEST(PreviewPages, AStalePageIsRedrawnAtTheSizeOfItsLastDrawing) {
  PreviewPages preview = FourPages();
  Play(preview, {{Step::Show, 1, 400, 550},
                 {Step::Draw, 1, 400, 550},
                 {Step::Show, 1, 800, 1100},
                 {Step::Draw, 1, 800, 1100},
                 {Step::Show, 2, 300, 412.5f},
                 {Step::Draw, 2, 300, 412.5f}});
  std::vector<PreviewPage> stale = preview.StalePages(kHalf);
  ASSERT_EQ(stale.size(), 2u);
  EXPECT_EQ(stale[0].page, 1u);
  EXPECT_EQ(stale[0].width, 800.0f);
  EXPECT_EQ(stale[0].height, 1100.0f);
  EXPECT_EQ(stale[1].page, 2u);
  EXPECT_EQ(stale[1].width, 300.0f);
  EXPECT_EQ(stale[1].height, 412.5f);
}

TEST(PreviewPages, OnlyTheRequestsMoveThePageOnDisplay) {
  PreviewPages preview = FourPages();
  EXPECT_EQ(preview.Count(), 4u);
  EXPECT_FALSE(preview.Has(0));
  EXPECT_TRUE(preview.Has(4));
  EXPECT_FALSE(preview.Has(5));
  EXPECT_EQ(preview.Page(2).width, 842.0f);
  EXPECT_EQ(preview.Shown().page, 0u);
  for (const PageRenderRecord& record : preview.Records()) EXPECT_FALSE(record.drawn);

  // Asked for: on display before, and whether or not, it is drawn.
  preview.Show(3, PreviewSize{200, 275});
  EXPECT_EQ(preview.Shown().page, 3u);
  EXPECT_EQ(preview.Shown().width, 200.0f);
  EXPECT_EQ(preview.Shown().height, 275.0f);
  EXPECT_FALSE(preview.Record(3).drawn);

  // A refresh's redraw of another page records it and leaves the display alone.
  preview.RecordDrawing(1, kHalf, PreviewSize{400, 550});
  EXPECT_EQ(preview.Shown().page, 3u);
  const PageRenderRecord& record = preview.Record(1);
  EXPECT_TRUE(record.drawn);
  EXPECT_EQ(record.scaling, kHalf);
  EXPECT_EQ(record.width, 400.0f);
  EXPECT_EQ(record.height, 550.0f);

  // The print system asked for page 2 while stale pages were redrawn: once they are
  // done, the page on display is again the one the refresh began with.
  const PreviewPage atStart = preview.Shown();
  preview.Show(2, PreviewSize{400, 550});
  preview.EndStaleRedraw(atStart);
  EXPECT_EQ(preview.Shown().page, 3u);
  EXPECT_EQ(preview.Shown().width, 200.0f);
}

}  // namespace
