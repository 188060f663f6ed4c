#include "dialog/apply_option_values.h"

#include <gtest/gtest.h>

#include "platform/com/roapi.h"
#include "dialog/scaling_options.h"
#include "settings/scaling_settings.h"
#include "tests/support/print_fakes.h"
#include "base/trace_log.h"
#include "tests/support/local_app_data.h"

namespace {

using qp_test::TraceLine;

class ApplyOptionValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoInitialize(RO_INIT_MULTITHREADED);
    RestartTraceLog();
    details = qp::Make<fakes::OptionDetails>();
    mode = details->Add(u"qpScaleMode", u"fit");
    percent = details->Add(u"qpScalePercent", u"100", PrintOptionType_Text);
    orientation = details->Add(u"qpOrientation", u"manual");
    border = details->Add(u"qpPageBorder", u"off");
    source = qp::Make<DocumentSource>();
    taskOptions = qp::Make<fakes::TaskOptions>();
    source->StoreTaskOptions(taskOptions.Get());
    source->SetPreviewTargetForTesting(qp::Make<fakes::PreviewTarget>().Get());
    record = std::make_shared<ScalingOptions>();
    record->optionDetails = details;
    record->documentSource = source;
    record->invalidPercentMessage = u"not a percentage";
  }
  void TearDown() override {
    record.reset();
    RoUninitialize();
  }

  void Pages(std::vector<std::pair<float, float>> sizes) {
    std::vector<PageEntry> pages;
    for (auto [w, h] : sizes) pages.push_back(PageEntry{u"p", w, h});
    source->SetPagesForTesting(std::move(pages));
  }

  qp_test::LocalAppData appData;
  qp::ComPtr<fakes::OptionDetails> details;
  qp::ComPtr<fakes::Option> mode, percent, orientation, border;
  qp::ComPtr<DocumentSource> source;
  qp::ComPtr<fakes::TaskOptions> taskOptions;
  std::shared_ptr<ScalingOptions> record;
};

TEST_F(ApplyOptionValuesTest, CustomFiftyIsAppliedRequestedTracedAndSaved) {
  mode->Set(u"custom");
  percent->Set(u"50");
  border->Set(u"on");
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);

  EXPECT_EQ(source->ScalingForTesting().mode, Custom);
  EXPECT_EQ(source->ScalingForTesting().percent, 50.0);
  EXPECT_TRUE(source->ScalingForTesting().percentValid);
  EXPECT_TRUE(source->ScalingForTesting().pageBorder);
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_TRUE(source->RefreshRequestedForTesting());
  EXPECT_FALSE(record->applying.load());

  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0], (TraceLine{"set-scaling-queued", "custom", "50.00", "0x00000000"}));
  EXPECT_EQ(trace[1], (TraceLine{"refresh", "custom", "50", "0x00000000"}));

  EXPECT_EQ(appData.Setting("Mode"), "custom");
  EXPECT_EQ(appData.Setting("Percent"), "50");
  EXPECT_EQ(appData.Setting("Orientation"), "manual");
  EXPECT_EQ(appData.Setting("PageBorder"), "1");
  EXPECT_EQ(percent->errorText, u"");
  EXPECT_EQ(percent->errorTextWrites, 1);
}

TEST_F(ApplyOptionValuesTest, RejectedPercentageShowsTheErrorAndSavesNothing) {
  mode->Set(u"custom");
  percent->Set(u"0");
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_EQ(source->ScalingForTesting().mode, Custom);
  EXPECT_EQ(source->ScalingForTesting().percent, 100.0);
  EXPECT_FALSE(source->ScalingForTesting().percentValid);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
  EXPECT_EQ(percent->errorText, u"not a percentage");
  EXPECT_FALSE(appData.SettingsExist());
  EXPECT_EQ(appData.TraceEvents(), (std::vector<std::string>{"set-scaling-queued", "refresh"}));
}

TEST_F(ApplyOptionValuesTest, PercentageTextIsSavedAsReadOutsideCustomMode) {
  mode->Set(u"actual");
  percent->Set(u"abc");
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_EQ(source->ScalingForTesting().mode, Actual);
  EXPECT_TRUE(source->ScalingForTesting().percentValid);
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Hide);
  EXPECT_EQ(appData.Setting("Mode"), "actual");
  EXPECT_EQ(appData.Setting("Percent"), "abc");
  EXPECT_EQ(appData.Setting("PageBorder"), "0");
}

// The white space the percent rule ignores is not saved: a line break in it would leave the
// key empty and the number on a stray line of its own.
TEST_F(ApplyOptionValuesTest, PercentageIsSavedWithoutTheWhiteSpaceAroundIt) {
  mode->Set(u"custom");
  for (const std::u16string typed : {u"\n55", u"55\r\n", u"\r55", u" \t55\t "}) {
    percent->Set(typed);
    ASSERT_EQ(ApplyOptionValues(*record), S_OK);
    EXPECT_EQ(source->ScalingForTesting().percent, 55.0);
    EXPECT_EQ(appData.Setting("Percent"), "55");
    std::ifstream in(appData.SettingsPath(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, "[Scaling]\r\nMode=custom\r\nPercent=55\r\nOrientation=manual\r\nPageBorder=0\r\n");
    std::string traced(typed.begin(), typed.end());  // as typed, each tab and line break a space
    for (char& c : traced)
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    EXPECT_EQ(appData.Trace().back().percent, traced);
    ScalingSettings loaded = LoadScalingSettings(true);
    EXPECT_EQ(loaded.mode, u"custom");
    EXPECT_EQ(loaded.percent, u"55");
  }
}

TEST_F(ApplyOptionValuesTest, SameValuesTwiceRefreshOnlyOnce) {
  mode->Set(u"custom");
  percent->Set(u"75");
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_TRUE(source->RefreshRequestedForTesting());
  source->SetRefreshRequestedForTesting(false);
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
  EXPECT_EQ(appData.TraceEvents(),
            (std::vector<std::string>{"set-scaling-queued", "refresh", "set-scaling-queued", "refresh"}));
}

TEST_F(ApplyOptionValuesTest, UnknownModeTextChangesNothing) {
  for (const char16_t* text : {u"Fit", u"fit ", u""}) {
    mode->Set(text);
    EXPECT_EQ(ApplyOptionValues(*record), E_INVALIDARG);
  }
  EXPECT_TRUE(appData.Trace().empty());
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  EXPECT_EQ(percent->errorTextWrites, 0);
  EXPECT_FALSE(record->applying.load());
}

struct AutoOrientationCase {
  std::vector<std::pair<float, float>> pages;
  Size paper;
  PrintOrientation expected;
};
void PrintTo(const AutoOrientationCase& c, std::ostream* out) {
  *out << c.pages.size() << " pages of " << c.pages[0].first << " x " << c.pages[0].second << " on " << c.paper.Width
       << " x " << c.paper.Height;
}

class AutoOrientationTest : public ApplyOptionValuesTest,
                            public ::testing::WithParamInterface<AutoOrientationCase> {};

TEST_P(AutoOrientationTest, AutomaticOrientationPicksThePaperThePagesCoverMost) {
  const AutoOrientationCase& c = GetParam();
  Pages(c.pages);
  orientation->Set(u"auto");
  taskOptions->description.PageSize = c.paper;
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_EQ(taskOptions->orientation, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ApplyOptionValues, AutoOrientationTest,
    ::testing::Values(
        AutoOrientationCase{{{612, 792}, {612, 792}}, {793.7f, 1122.5f}, PrintOrientation_Portrait},  // letter on A4
        AutoOrientationCase{{{792, 612}}, {816, 1056}, PrintOrientation_Landscape},
        AutoOrientationCase{{{500, 500}}, {800, 800}, PrintOrientation_Landscape}));  // a tie

TEST_F(ApplyOptionValuesTest, ManualOrientationNeverTouchesTheTask) {
  Pages({{792, 612}});
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_FALSE(taskOptions->orientationSet);
}

TEST_F(ApplyOptionValuesTest, OrientationAlreadyRightRequestsNoRefresh) {
  Pages({{612, 792}});
  orientation->Set(u"auto");
  taskOptions->orientation = PrintOrientation_Portrait;
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);  // scaling unchanged from the default
  EXPECT_FALSE(taskOptions->orientationSet);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
}

TEST_F(ApplyOptionValuesTest, FailingOrientationKeepsTheScalingAndSavesNothing) {
  Pages({{792, 612}});
  orientation->Set(u"auto");
  mode->Set(u"actual");
  taskOptions->faults.failing["put_Orientation"] = E_ACCESSDENIED;
  EXPECT_EQ(ApplyOptionValues(*record), E_ACCESSDENIED);
  EXPECT_EQ(source->ScalingForTesting().mode, Actual);
  EXPECT_FALSE(appData.SettingsExist());
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].event, "set-scaling-queued");
  EXPECT_EQ(trace[1], (TraceLine{"refresh-failed", "", "", "0x80070005"}));
  EXPECT_FALSE(record->applying.load());
}

TEST_F(ApplyOptionValuesTest, ClosedSourceAborts) {
  mode->Set(u"custom");
  source->Close();
  EXPECT_EQ(ApplyOptionValues(*record), E_ABORT);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].event, "refresh");
  EXPECT_EQ(trace[0].hresult, "0x80004004");
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_FALSE(appData.SettingsExist());
  EXPECT_EQ(percent->errorTextWrites, 0);
}

TEST_F(ApplyOptionValuesTest, MissingOrUnreadableOptionIsRefreshFailed) {
  details->options.erase(u"qpPageBorder");
  mode->Set(u"custom");
  EXPECT_EQ(ApplyOptionValues(*record), E_BOUNDS);
  // The visibility request of the earlier step stays.
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"refresh-failed"});

  RestartTraceLog();
  details->Add(u"qpPageBorder", u"off");
  percent->hasValue = false;  // no value object at all
  EXPECT_TRUE(FAILED(ApplyOptionValues(*record)));
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"refresh-failed"});
  EXPECT_FALSE(record->applying.load());
}

TEST_F(ApplyOptionValuesTest, RunUnderWayReturnsAtOnce) {
  record->applying.store(true);
  mode->Set(u"custom");
  EXPECT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_TRUE(appData.Trace().empty());
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  EXPECT_TRUE(record->applying.load());
}

TEST_F(ApplyOptionValuesTest, NoLocalAppDataSavesNothing) {
  SetEnvironmentVariableW(u"LOCALAPPDATA", nullptr);
  mode->Set(u"custom");
  percent->Set(u"50");
  EXPECT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_FALSE(appData.SettingsExist());
  EXPECT_EQ(percent->errorText, u"");
}

}  // namespace
