#include "dialog/task_presets.h"

#include <gtest/gtest.h>

#include "dialog/host_presets.h"
#include "platform/com/roapi.h"
#include "base/failure.h"
#include "tests/support/print_fakes.h"

namespace {

class TaskPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override { RoInitialize(RO_INIT_MULTITHREADED); }
  void TearDown() override { RoUninitialize(); }

  HRESULT Apply(fakes::TaskOptions* options, const HostPresets& presets) {
    try {
      ApplyTaskPresets(options, presets);
      return S_OK;
    } catch (const Failure& f) {
      return f.hr;
    }
  }
};

TEST_F(TaskPresetsTest, OrientationAndCopiesFollowTheHost) {
  struct Case {
    int32_t orientation;
    PrintOrientation expected;
  } cases[] = {{-7, PrintOrientation_Default}, {0, PrintOrientation_Portrait}, {2, PrintOrientation_Landscape}};
  for (const Case& c : cases) {
    auto options = qp::Make<fakes::TaskOptions>();
    HostPresets presets;
    presets.orientation = c.orientation;
    ASSERT_EQ(Apply(options.Get(), presets), S_OK);
    EXPECT_EQ(options->orientation, c.expected) << c.orientation;
  }

  struct CopiesCase {
    int32_t copies;
    UINT32 expected;
  } copies[] = {{0, 1}, {1, 1}, {5, 5}, {-1, 4294967295u}};
  for (const CopiesCase& c : copies) {
    auto options = qp::Make<fakes::TaskOptions>();
    HostPresets presets;
    presets.copies = c.copies;
    ASSERT_EQ(Apply(options.Get(), presets), S_OK);
    ASSERT_EQ(options->copies.size(), 1u);
    EXPECT_EQ(options->copies[0], c.expected) << c.copies;
  }
}

TEST_F(TaskPresetsTest, PaperSizeMatchesWithinOneMillimetreEitherWayRound) {
  struct Case {
    double width, height;
    std::vector<PrintMediaSize> expected;
  } cases[] = {
      {210, 297, {PrintMediaSize_IsoA4}},
      {297, 210, {PrintMediaSize_IsoA4}},
      {209.01, 297.99, {PrintMediaSize_IsoA4}},
      {209, 297, {}},  // exactly 1.0 mm off is too much
      {297, 420, {PrintMediaSize_IsoA3}},
      {148, 210, {PrintMediaSize_IsoA5}},
      {216, 279, {PrintMediaSize_NorthAmericaLetter}},
      {215.9, 356, {PrintMediaSize_NorthAmericaLegal}},
      {100, 100, {}},
  };
  for (const Case& c : cases) {
    auto options = qp::Make<fakes::TaskOptions>();
    HostPresets presets;
    presets.paperWidthMm = c.width;
    presets.paperHeightMm = c.height;
    ASSERT_EQ(Apply(options.Get(), presets), S_OK);
    EXPECT_EQ(options->mediaSizes, c.expected) << c.width << " x " << c.height;
  }
}

TEST_F(TaskPresetsTest, IgnoredSetterFailuresDoNotStopThePresets) {
  auto options = qp::Make<fakes::TaskOptions>();
  options->faults.failing["put_NumberOfCopies"] = E_FAIL;
  options->faults.failing["put_MediaSize"] = E_FAIL;
  HostPresets presets;
  presets.paperWidthMm = 210;
  presets.paperHeightMm = 297;
  EXPECT_EQ(Apply(options.Get(), presets), S_OK);
  EXPECT_EQ(options->rangeOptions->calls.size(), 3u);
}

TEST_F(TaskPresetsTest, OrientationFailureStopsBeforeCopiesAndPaper) {
  auto options = qp::Make<fakes::TaskOptions>();
  options->faults.failing["put_Orientation"] = E_ACCESSDENIED;
  HostPresets presets;
  presets.paperWidthMm = 210;
  presets.paperHeightMm = 297;
  EXPECT_EQ(Apply(options.Get(), presets), E_ACCESSDENIED);
  EXPECT_TRUE(options->copies.empty());
  EXPECT_TRUE(options->mediaSizes.empty());
  EXPECT_TRUE(options->rangeOptions->calls.empty());
}

TEST_F(TaskPresetsTest, PageRangeChoicesOfferAllAndCustomButNotCurrent) {
  auto options = qp::Make<fakes::TaskOptions>();
  HostPresets presets;
  ASSERT_EQ(Apply(options.Get(), presets), S_OK);
  std::vector<std::pair<std::string, bool>> expected = {
      {"AllowAllPages", true}, {"AllowCurrentPage", false}, {"AllowCustomSetOfPages", true}};
  EXPECT_EQ(options->rangeOptions->calls, expected);

  // Without page range options the choices are skipped, and the ranges still set.
  auto noRangeOptions = qp::Make<fakes::TaskOptions>();
  noRangeOptions->faults.failing["get_PageRangeOptions"] = E_NOTIMPL;
  presets.selectedPages = {2};
  ASSERT_EQ(Apply(noRangeOptions.Get(), presets), S_OK);
  EXPECT_EQ(noRangeOptions->ranges->Ranges(), std::vector<std::string>{"2-2"});
}

TEST_F(TaskPresetsTest, SelectedPagesBecomeRunsInTheHostsOrder) {
  struct Case {
    std::vector<uint32_t> pages;
    std::vector<std::string> ranges;
  } cases[] = {
      {{1, 2, 3, 7, 9, 10}, {"1-3", "7-7", "9-10"}},
      {{3, 1, 2}, {"3-3", "1-2"}},
      {{2, 2}, {"2-2", "2-2"}},
      {{5}, {"5-5"}},
  };
  for (const Case& c : cases) {
    auto options = qp::Make<fakes::TaskOptions>();
    options->ranges->items.emplace_back(qp::Make<fakes::PageRange>(8, 9));
    ASSERT_NO_THROW(SetCustomPageRanges(options.Get(), c.pages.data(), static_cast<uint32_t>(c.pages.size())));
    EXPECT_EQ(options->ranges->Ranges(), c.ranges);
  }
}

TEST_F(TaskPresetsTest, NoSelectionEmptiesTheRanges) {
  auto options = qp::Make<fakes::TaskOptions>();
  options->ranges->items.emplace_back(qp::Make<fakes::PageRange>(8, 9));
  SetCustomPageRanges(options.Get(), nullptr, 3);
  EXPECT_TRUE(options->ranges->items.empty());
  options->ranges->items.emplace_back(qp::Make<fakes::PageRange>(8, 9));
  const uint32_t pages[] = {1};
  SetCustomPageRanges(options.Get(), pages, 0);
  EXPECT_TRUE(options->ranges->items.empty());
}

TEST_F(TaskPresetsTest, RunStartingAtPageZeroFailsAfterTheEarlierRanges) {
  auto options = qp::Make<fakes::TaskOptions>();
  HostPresets presets;
  presets.selectedPages = {4, 0};
  EXPECT_EQ(Apply(options.Get(), presets), E_INVALIDARG);
  EXPECT_EQ(options->ranges->Ranges(), std::vector<std::string>{"4-4"});
}

TEST_F(TaskPresetsTest, WrappingRunIsRefused) {
  // 0xFFFFFFFF + 1 wraps to 0, so the run would end below its start.
  auto options = qp::Make<fakes::TaskOptions>();
  const uint32_t pages[] = {0xFFFFFFFFu, 0};
  EXPECT_THROW(SetCustomPageRanges(options.Get(), pages, 2), Failure);
}

TEST_F(TaskPresetsTest, WithoutOptions2NothingAboutRangesHappens) {
  auto options = qp::Make<fakes::TaskOptions>();
  options->offersRanges = false;
  HostPresets presets;
  presets.selectedPages = {1, 2};
  EXPECT_EQ(Apply(options.Get(), presets), S_OK);
  EXPECT_TRUE(options->rangeOptions->calls.empty());
  EXPECT_TRUE(options->ranges->items.empty());

  auto failingClear = qp::Make<fakes::TaskOptions>();
  failingClear->faults.failing["get_CustomPageRanges"] = E_NOTIMPL;
  EXPECT_EQ(Apply(failingClear.Get(), presets), S_OK);
}

TEST_F(TaskPresetsTest, FailingRangeListEditsRaise) {
  auto options = qp::Make<fakes::TaskOptions>();
  options->ranges->faults.failing["Clear"] = E_ACCESSDENIED;
  const uint32_t pages[] = {1};
  try {
    SetCustomPageRanges(options.Get(), pages, 1);
    FAIL() << "expected a Failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.hr, E_ACCESSDENIED);
  }
}

TEST_F(TaskPresetsTest, StandardDisplayedOptionsAreAppendedOnlyWhenMissing) {
  auto list = qp::Make<fakes::StringVector>(std::vector<std::u16string>{u"JobCopiesAllDocuments", u"mine"});
  AddStandardDisplayedOptions(list.Get());
  std::vector<std::u16string> expected = {u"JobCopiesAllDocuments", u"mine", u"PageMediaSize",
                                          u"JobDuplexAllDocumentsContiguously", u"PageOrientation",
                                          u"CustomPageRanges"};
  EXPECT_EQ(list->items, expected);

  AddStandardDisplayedOptions(list.Get());
  EXPECT_EQ(list->items, expected);
}

TEST_F(TaskPresetsTest, FailingAppendRaisesAndKeepsWhatWasAppended) {
  auto list = qp::Make<fakes::StringVector>();
  list->faults.failing["IndexOf"] = E_FAIL;
  EXPECT_THROW(AddStandardDisplayedOptions(list.Get()), Failure);
  EXPECT_TRUE(list->items.empty());
}

}  // namespace
