#include "dialog/apply_option_values.h"

#include <gtest/gtest.h>

#include "platform/com/roapi.h"
#include "dialog/scaling_options.h"
#include "options/option_values.h"
#include "settings/scaling_settings.h"
#include "tests/support/print_objects.h"
#include "base/trace_log.h"
#include "tests/support/local_app_data.h"

namespace {

using qp_test::Calls;
using qp_test::FailEveryCall;
using qp_test::TraceLine;

constexpr char kPutOrientation[] = "IPrintTaskOptionsCoreProperties::put_Orientation";

class ApplyOptionValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoInitialize(RO_INIT_MULTITHREADED);
    RestartTraceLog();
    MakeOptions(true);
    source = qp::Make<DocumentSource>();
    UsePaper(215.9, 279.4);
    // A preview is open: the stand-in's preview target, here of no dialog.
    source->SetPreviewTargetForTesting(
        qp::Make<qp::printing::PreviewDxgiTarget>(std::weak_ptr<qp::printing::Dialog>()).Get());
    record = std::make_shared<ScalingOptions>();
    record->optionDetails = details;
    record->documentSource = source;
    record->invalidPercentMessage = u"not a percentage";
  }
  void TearDown() override {
    record.reset();
    RoUninitialize();
  }

  // The application's options as the set-up made them, with the values given; text
  // options, so that a test can hand the product any text.
  void MakeOptions(bool withBorder, const std::u16string& modeValue = u"fit",
                   const std::u16string& percentValue = u"100") {
    details = qp_test::NewOptionDetails();
    mode = qp_test::AddTextOption(details.Get(), u"qpScaleMode", modeValue);
    percent = qp_test::AddTextOption(details.Get(), u"qpScalePercent", percentValue);
    orientation = qp_test::AddTextOption(details.Get(), u"qpOrientation", u"manual");
    border = withBorder ? qp_test::AddTextOption(details.Get(), u"qpPageBorder", u"off") : nullptr;
    if (record) record->optionDetails = details;
  }
  // The task prints on a printer with the one paper given (in millimetres, portrait).
  void UsePaper(double widthMm, double heightMm) {
    qp::printing::PrinterModel model;
    model.papers = {{PrintMediaSize_IsoA4, widthMm, heightMm}};
    model.defaultMediaSize = PrintMediaSize_IsoA4;
    taskOptions = qp_test::NewTaskOptions(model);
    source->StoreTaskOptions(taskOptions.Get());
  }
  qp::printing::OptionInfo Percent() { return qp_test::InfoOf(details.Get(), u"qpScalePercent"); }
  int PercentErrorTextWrites() { return Calls("IPrintOptionDetails::put_ErrorText", u"qpScalePercent"); }

  void Pages(std::vector<std::pair<float, float>> sizes) {
    std::vector<PageEntry> pages;
    for (auto [w, h] : sizes) pages.push_back(PageEntry{u"p", w, h});
    source->SetPagesForTesting(std::move(pages));
  }

  qp_test::FaultScope faults;
  qp_test::LocalAppData appData;
  qp::ComPtr<qp_test::OptionDetails> details;
  qp::ComPtr<qp_test::PrintOption> mode, percent, orientation, border;
  qp::ComPtr<DocumentSource> source;
  qp::ComPtr<qp_test::TaskOptions> taskOptions;
  std::shared_ptr<ScalingOptions> record;
};

TEST_F(ApplyOptionValuesTest, CustomFiftyIsAppliedRequestedTracedAndSaved) {
  mode->UserSet(u"custom");
  percent->UserSet(u"50");
  border->UserSet(u"on");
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
  EXPECT_EQ(Percent().errorText, u"");
  EXPECT_EQ(PercentErrorTextWrites(), 1);
}

TEST_F(ApplyOptionValuesTest, RejectedPercentageShowsTheErrorAndSavesNothing) {
  mode->UserSet(u"custom");
  percent->UserSet(u"0");
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_EQ(source->ScalingForTesting().mode, Custom);
  EXPECT_EQ(source->ScalingForTesting().percent, 100.0);
  EXPECT_FALSE(source->ScalingForTesting().percentValid);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
  EXPECT_EQ(Percent().errorText, u"not a percentage");
  EXPECT_FALSE(appData.SettingsExist());
  EXPECT_EQ(appData.TraceEvents(), (std::vector<std::string>{"set-scaling-queued", "refresh"}));
}

TEST_F(ApplyOptionValuesTest, PercentageTextIsSavedAsReadOutsideCustomMode) {
  mode->UserSet(u"actual");
  percent->UserSet(u"abc");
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
  mode->UserSet(u"custom");
  for (const std::u16string typed : {u"\n55", u"55\r\n", u"\r55", u" \t55\t "}) {
    percent->UserSet(typed);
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
  mode->UserSet(u"custom");
  percent->UserSet(u"75");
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
    mode->UserSet(text);
    EXPECT_EQ(ApplyOptionValues(*record), E_INVALIDARG);
  }
  EXPECT_TRUE(appData.Trace().empty());
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  EXPECT_EQ(PercentErrorTextWrites(), 0);
  EXPECT_FALSE(record->applying.load());
}

TEST_F(ApplyOptionValuesTest, TheThreeOptionsAreLookedUpBeforeTheirValuesAreRead) {
  // The orientation option's look-up failing stops the run before any value is read.
  qp::fault::Inject("IMapView::Lookup", E_BOUNDS, 1, u"qpOrientation");
  EXPECT_EQ(ApplyOptionValues(*record), E_BOUNDS);
  EXPECT_EQ(Calls("IPrintOptionDetails::get_Value"), 0);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"refresh-failed"});

  // An unknown mode is judged only once all three values were read; the page border's
  // option is not reached.
  qp::fault::Reset();
  mode->UserSet(u"sideways");
  EXPECT_EQ(ApplyOptionValues(*record), E_INVALIDARG);
  EXPECT_EQ(Calls("IPrintOptionDetails::get_Value", u"qpOrientation"), 1);
  EXPECT_EQ(Calls("IMapView::Lookup", u"qpPageBorder"), 0);
}

struct AutoOrientationCase {
  std::vector<std::pair<float, float>> pages;
  double paperWidthMm, paperHeightMm;  // portrait
  PrintOrientation expected;
};
void PrintTo(const AutoOrientationCase& c, std::ostream* out) {
  *out << c.pages.size() << " pages of " << c.pages[0].first << " x " << c.pages[0].second << " on "
       << c.paperWidthMm << " x " << c.paperHeightMm << " mm";
}

class AutoOrientationTest : public ApplyOptionValuesTest,
                            public ::testing::WithParamInterface<AutoOrientationCase> {};

TEST_P(AutoOrientationTest, AutomaticOrientationPicksThePaperThePagesCoverMost) {
  const AutoOrientationCase& c = GetParam();
  Pages(c.pages);
  orientation->UserSet(u"auto");
  UsePaper(c.paperWidthMm, c.paperHeightMm);
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_EQ(taskOptions->Presets().orientation, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ApplyOptionValues, AutoOrientationTest,
    ::testing::Values(
        AutoOrientationCase{{{612, 792}, {612, 792}}, 210, 297, PrintOrientation_Portrait},  // letter on A4
        AutoOrientationCase{{{792, 612}}, 215.9, 279.4, PrintOrientation_Landscape},
        AutoOrientationCase{{{500, 500}}, 211.67, 211.67, PrintOrientation_Landscape}));  // a tie

TEST_F(ApplyOptionValuesTest, ManualOrientationNeverTouchesTheTask) {
  Pages({{792, 612}});
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_EQ(Calls(kPutOrientation), 0);
}

TEST_F(ApplyOptionValuesTest, OrientationAlreadyRightRequestsNoRefresh) {
  Pages({{612, 792}});
  orientation->UserSet(u"auto");
  ASSERT_EQ(taskOptions->put_Orientation(PrintOrientation_Portrait), S_OK);
  qp::fault::Reset();
  ASSERT_EQ(ApplyOptionValues(*record), S_OK);  // scaling unchanged from the default
  EXPECT_EQ(Calls(kPutOrientation), 0);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
}

TEST_F(ApplyOptionValuesTest, FailingOrientationKeepsTheScalingAndSavesNothing) {
  Pages({{792, 612}});
  orientation->UserSet(u"auto");
  mode->UserSet(u"actual");
  FailEveryCall(kPutOrientation, E_ACCESSDENIED);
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
  mode->UserSet(u"custom");
  source->Close();
  EXPECT_EQ(ApplyOptionValues(*record), E_ABORT);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].event, "refresh");
  EXPECT_EQ(trace[0].hresult, "0x80004004");
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_FALSE(appData.SettingsExist());
  EXPECT_EQ(PercentErrorTextWrites(), 0);
}

TEST_F(ApplyOptionValuesTest, MissingOrUnreadableOptionIsRefreshFailed) {
  MakeOptions(false, u"custom");
  EXPECT_EQ(ApplyOptionValues(*record), E_BOUNDS);
  // The visibility request of the earlier step stays.
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"refresh-failed"});

  RestartTraceLog();
  MakeOptions(true, u"custom");
  FailEveryCall("IPrintOptionDetails::get_Value", E_UNEXPECTED, u"qpScalePercent");
  EXPECT_TRUE(FAILED(ApplyOptionValues(*record)));
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"refresh-failed"});
  EXPECT_FALSE(record->applying.load());
}

// What no option of the stand-in's has: no value object at all. It reads like a value
// that cannot be read.
class ValuelessOption final : public qp::RuntimeClass<IPrintOptionDetails> {
 public:
  HRESULT STDMETHODCALLTYPE get_Value(IInspectable** value) override {
    *value = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_OptionId(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_OptionType(PrintOptionType*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ErrorText(HSTRING) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_State(PrintOptionStates) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_State(PrintOptionStates*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TrySetValue(IInspectable*, boolean*) override { return E_NOTIMPL; }
};

TEST(OptionValueTextTest, OptionWithoutAValueIsUnreadable) {
  auto option = qp::Make<ValuelessOption>();
  try {
    OptionValueText(option.Get());
    ADD_FAILURE() << "a text without a value";
  } catch (const Failure& f) {
    EXPECT_EQ(f.hr, E_UNEXPECTED);
  }
}

TEST_F(ApplyOptionValuesTest, RunUnderWayReturnsAtOnce) {
  record->applying.store(true);
  mode->UserSet(u"custom");
  EXPECT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_TRUE(appData.Trace().empty());
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  EXPECT_TRUE(record->applying.load());
}

TEST_F(ApplyOptionValuesTest, NoLocalAppDataSavesNothing) {
  SetEnvironmentVariableW(u"LOCALAPPDATA", nullptr);
  mode->UserSet(u"custom");
  percent->UserSet(u"50");
  EXPECT_EQ(ApplyOptionValues(*record), S_OK);
  EXPECT_FALSE(appData.SettingsExist());
  EXPECT_EQ(Percent().errorText, u"");
}

}  // namespace
