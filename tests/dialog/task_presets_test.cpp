#include "dialog/task_presets.h"

#include <gtest/gtest.h>

#include "dialog/host_presets.h"
#include "platform/com/roapi.h"
#include "base/failure.h"
#include "tests/support/print_objects.h"

namespace {

using qp_test::Calls;
using qp_test::FailEveryCall;
using qp_test::NewTaskOptions;
using qp_test::RangeTexts;
using qp_test::TaskOptions;

constexpr char kCopies[] = "IPrintTaskOptionsCoreProperties::put_NumberOfCopies";
constexpr char kMediaSize[] = "IPrintTaskOptionsCoreProperties::put_MediaSize";
constexpr char kOrientation[] = "IPrintTaskOptionsCoreProperties::put_Orientation";

// The page-range choices set since the last reset, in the order first set, each with
// the value it holds.
std::vector<std::pair<std::string, bool>> RangeChoices(TaskOptions* options) {
  const std::string prefix = "IPrintPageRangeOptions::put_";
  const qp::printing::TaskPresets presets = options->Presets();
  std::vector<std::pair<std::string, bool>> choices;
  for (const std::string& operation : qp::fault::OperationsSeen()) {
    if (operation.rfind(prefix, 0) != 0) continue;
    const std::string name = operation.substr(prefix.size());
    const bool value = name == "AllowAllPages"      ? presets.allowAllPages
                       : name == "AllowCurrentPage" ? presets.allowCurrentPage
                                                    : presets.allowCustomSetOfPages;
    for (int i = 0; i < Calls(operation); ++i) choices.emplace_back(name, value);
  }
  return choices;
}

class TaskPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override { RoInitialize(RO_INIT_MULTITHREADED); }
  void TearDown() override { RoUninitialize(); }

  HRESULT Apply(TaskOptions* options, const HostPresets& presets) {
    try {
      ApplyTaskPresets(options, presets);
      return S_OK;
    } catch (const Failure& f) {
      return f.hr;
    }
  }

  qp_test::FaultScope faults;
};

TEST_F(TaskPresetsTest, OrientationAndCopiesFollowTheHost) {
  struct Case {
    int32_t orientation;
    PrintOrientation expected;
  } cases[] = {{-7, PrintOrientation_Default}, {0, PrintOrientation_Portrait}, {2, PrintOrientation_Landscape}};
  for (const Case& c : cases) {
    qp::fault::Reset();
    auto options = NewTaskOptions();
    HostPresets presets;
    presets.orientation = c.orientation;
    ASSERT_EQ(Apply(options.Get(), presets), S_OK);
    EXPECT_EQ(Calls(kOrientation), 1) << c.orientation;
    EXPECT_EQ(options->Presets().orientation, c.expected) << c.orientation;
  }

  struct CopiesCase {
    int32_t copies;
    UINT32 expected;
  } copies[] = {{0, 1}, {1, 1}, {5, 5}, {-1, 4294967295u}};
  for (const CopiesCase& c : copies) {
    qp::fault::Reset();
    auto options = NewTaskOptions();
    HostPresets presets;
    presets.copies = c.copies;
    ASSERT_EQ(Apply(options.Get(), presets), S_OK);
    ASSERT_EQ(Calls(kCopies), 1);
    EXPECT_EQ(options->Presets().copies, c.expected) << c.copies;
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
    qp::fault::Reset();
    auto options = NewTaskOptions();
    HostPresets presets;
    presets.paperWidthMm = c.width;
    presets.paperHeightMm = c.height;
    ASSERT_EQ(Apply(options.Get(), presets), S_OK);
    std::vector<PrintMediaSize> set;
    if (Calls(kMediaSize) > 0) set.assign(size_t(Calls(kMediaSize)), options->Presets().mediaSize);
    EXPECT_EQ(set, c.expected) << c.width << " x " << c.height;
  }
}

TEST_F(TaskPresetsTest, IgnoredSetterFailuresDoNotStopThePresets) {
  auto options = NewTaskOptions();
  FailEveryCall(kCopies, E_FAIL);
  FailEveryCall(kMediaSize, E_FAIL);
  HostPresets presets;
  presets.paperWidthMm = 210;
  presets.paperHeightMm = 297;
  EXPECT_EQ(Apply(options.Get(), presets), S_OK);
  EXPECT_EQ(qp::fault::FailedCalls(), (std::vector<std::string>{kCopies, kMediaSize}));
  EXPECT_EQ(RangeChoices(options.Get()).size(), 3u);
}

TEST_F(TaskPresetsTest, OrientationFailureStopsBeforeCopiesAndPaper) {
  auto options = NewTaskOptions();
  FailEveryCall(kOrientation, E_ACCESSDENIED);
  HostPresets presets;
  presets.paperWidthMm = 210;
  presets.paperHeightMm = 297;
  EXPECT_EQ(Apply(options.Get(), presets), E_ACCESSDENIED);
  EXPECT_EQ(Calls(kCopies), 0);
  EXPECT_EQ(Calls(kMediaSize), 0);
  EXPECT_TRUE(RangeChoices(options.Get()).empty());
}

TEST_F(TaskPresetsTest, PageRangeChoicesOfferAllAndCustomButNotCurrent) {
  auto options = NewTaskOptions();
  HostPresets presets;
  ASSERT_EQ(Apply(options.Get(), presets), S_OK);
  std::vector<std::pair<std::string, bool>> expected = {
      {"AllowAllPages", true}, {"AllowCurrentPage", false}, {"AllowCustomSetOfPages", true}};
  EXPECT_EQ(RangeChoices(options.Get()), expected);

  // Without page range options the choices are skipped, and the ranges still set.
  qp::fault::Reset();
  auto noRangeOptions = NewTaskOptions();
  FailEveryCall("IPrintTaskOptions2::get_PageRangeOptions", E_NOTIMPL);
  presets.selectedPages = {2};
  ASSERT_EQ(Apply(noRangeOptions.Get(), presets), S_OK);
  EXPECT_TRUE(RangeChoices(noRangeOptions.Get()).empty());
  EXPECT_EQ(RangeTexts(noRangeOptions.Get()), std::vector<std::string>{"2-2"});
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
    auto options = NewTaskOptions();
    options->Ranges()->Replace({{8, 9}});
    ASSERT_NO_THROW(SetCustomPageRanges(options.Get(), c.pages.data(), static_cast<uint32_t>(c.pages.size())));
    EXPECT_EQ(RangeTexts(options.Get()), c.ranges);
  }
}

TEST_F(TaskPresetsTest, NoSelectionEmptiesTheRanges) {
  auto options = NewTaskOptions();
  options->Ranges()->Replace({{8, 9}});
  SetCustomPageRanges(options.Get(), nullptr, 3);
  EXPECT_TRUE(RangeTexts(options.Get()).empty());
  options->Ranges()->Replace({{8, 9}});
  const uint32_t pages[] = {1};
  SetCustomPageRanges(options.Get(), pages, 0);
  EXPECT_TRUE(RangeTexts(options.Get()).empty());
}

TEST_F(TaskPresetsTest, RunStartingAtPageZeroFailsAfterTheEarlierRanges) {
  auto options = NewTaskOptions();
  HostPresets presets;
  presets.selectedPages = {4, 0};
  EXPECT_EQ(Apply(options.Get(), presets), E_INVALIDARG);
  EXPECT_EQ(RangeTexts(options.Get()), std::vector<std::string>{"4-4"});
}

TEST_F(TaskPresetsTest, WrappingRunIsRefused) {
  // 0xFFFFFFFF + 1 wraps to 0, so the run would end below its start.
  auto options = NewTaskOptions();
  const uint32_t pages[] = {0xFFFFFFFFu, 0};
  EXPECT_THROW(SetCustomPageRanges(options.Get(), pages, 2), Failure);
}

TEST_F(TaskPresetsTest, WithoutOptions2NothingAboutRangesHappens) {
  qp::printing::PrinterModel withoutOptions2;
  withoutOptions2.hasTaskOptions2 = false;
  auto options = NewTaskOptions(withoutOptions2);
  HostPresets presets;
  presets.selectedPages = {1, 2};
  EXPECT_EQ(Apply(options.Get(), presets), S_OK);
  EXPECT_TRUE(RangeChoices(options.Get()).empty());
  EXPECT_TRUE(RangeTexts(options.Get()).empty());

  auto failingClear = NewTaskOptions();
  FailEveryCall("IPrintTaskOptions2::get_CustomPageRanges", E_NOTIMPL);
  EXPECT_EQ(Apply(failingClear.Get(), presets), S_OK);
}

TEST_F(TaskPresetsTest, FailingRangeListEditsRaise) {
  auto options = NewTaskOptions();
  FailEveryCall("IVector<PrintPageRange>::Clear", E_ACCESSDENIED);
  const uint32_t pages[] = {1};
  try {
    SetCustomPageRanges(options.Get(), pages, 1);
    FAIL() << "expected a Failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.hr, E_ACCESSDENIED);
  }
}

TEST_F(TaskPresetsTest, StandardDisplayedOptionsAreAppendedOnlyWhenMissing) {
  auto list = qp::Make<qp_test::StringVector>(std::vector<std::u16string>{u"JobCopiesAllDocuments", u"mine"});
  AddStandardDisplayedOptions(list.Get());
  std::vector<std::u16string> expected = {u"JobCopiesAllDocuments", u"mine", u"PageMediaSize",
                                          u"JobDuplexAllDocumentsContiguously", u"PageOrientation",
                                          u"CustomPageRanges"};
  EXPECT_EQ(list->Items(), expected);

  AddStandardDisplayedOptions(list.Get());
  EXPECT_EQ(list->Items(), expected);
}

TEST_F(TaskPresetsTest, FailingAppendRaisesAndKeepsWhatWasAppended) {
  auto list = qp::Make<qp_test::StringVector>();
  FailEveryCall("IVector<HSTRING>::IndexOf", E_FAIL);
  EXPECT_THROW(AddStandardDisplayedOptions(list.Get()), Failure);
  EXPECT_TRUE(list->Items().empty());
}

}  // namespace
