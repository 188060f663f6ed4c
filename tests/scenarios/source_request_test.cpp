// The source request: presets, displayed options, the custom options and their
// failures, as the dialog shows them.
#include <algorithm>

#include "tests/scenarios/host.h"

namespace {

using qp_test::TraceLine;

using scenario::Host;
using scenario::Outcome;
using SourceRequest = Host;
using Ids = std::vector<std::u16string>;

TEST_F(SourceRequest, BoundCustomOptionsAreDisplayedAndApplied) {
  UseRenderer();  // the dialog shows page 1 once it has paginated
  appData.WriteSetting("Mode", "custom");
  appData.WriteSetting("Percent", "85,5");
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(qp::sim::DisplayedOptions(),
            (Ids{u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpScalePercent", u"qpPageBorder",
                 u"PageMediaSize", u"JobDuplexAllDocumentsContiguously", u"JobCopiesAllDocuments",
                 u"CustomPageRanges"}));
  auto mode = qp::sim::Option(u"qpScaleMode");
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->displayName, u"Label 0");
  EXPECT_EQ(mode->value, u"custom");
  EXPECT_EQ(qp::sim::Option(u"qpScalePercent")->value, u"85,5");
  EXPECT_EQ(qp::sim::Option(u"qpScalePercent")->maxCharacters, 8u);
  EXPECT_EQ(qp::sim::OptionChangedHandlerCount(), 1u);
  EXPECT_EQ(qp::sim::BeginValidationHandlerCount(), 1u);

  auto events = appData.TraceEvents();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"init-success", "set-scaling-queued", "refresh"}));
  EXPECT_EQ(Poll().firstFailure, 0);
}

TEST_F(SourceRequest, ModeChangeShowsThePercentageOnTheNextPollAndIsRemembered) {
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  Poll();  // carries out the first apply's request to hide the percentage
  EXPECT_TRUE(qp::sim::WaitIdle());
  Ids displayed = qp::sim::DisplayedOptions();
  EXPECT_EQ(std::count(displayed.begin(), displayed.end(), u"qpScalePercent"), 0);

  qp::sim::SetOptionValue(u"qpScalePercent", u"50");
  qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
  EXPECT_TRUE(qp::sim::WaitIdle());
  Poll();
  EXPECT_TRUE(qp::sim::WaitIdle());
  displayed = qp::sim::DisplayedOptions();
  ASSERT_GE(displayed.size(), 4u);
  EXPECT_EQ(displayed[2], u"qpScaleMode");
  EXPECT_EQ(displayed[3], u"qpScalePercent");
  EXPECT_EQ(appData.Setting("Mode"), "custom");
  EXPECT_EQ(appData.Setting("Percent"), "50");
  EXPECT_EQ(appData.Setting("Orientation"), "auto");
  EXPECT_EQ(appData.Setting("PageBorder"), "0");

  qp::sim::SetOptionValue(u"qpScaleMode", u"fit");
  EXPECT_TRUE(qp::sim::WaitIdle());
  Poll();
  EXPECT_TRUE(qp::sim::WaitIdle());
  displayed = qp::sim::DisplayedOptions();
  EXPECT_EQ(std::count(displayed.begin(), displayed.end(), u"qpScalePercent"), 0);
}

TEST_F(SourceRequest, FailedBindingFallsBackToFixedScaling) {
  UseRenderer();  // the dialog shows page 1 once it has paginated
  qp::sim::Inject("IPrintTaskOptionDetails::CreateItemListOption", E_ACCESSDENIED, 1, u"qpOrientation");
  fitByDefault = 0;
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("SourceRequested"), S_OK);
  EXPECT_TRUE(qp::sim::HasSource());
  EXPECT_EQ(qp::sim::OptionChangedHandlerCount(), 0u);
  EXPECT_EQ(qp::sim::BeginValidationHandlerCount(), 0u);
  EXPECT_TRUE(qp::sim::Option(u"qpScaleMode"));
  Ids displayed = qp::sim::DisplayedOptions();
  EXPECT_EQ(std::count(displayed.begin(), displayed.end(), u"qpScaleMode"), 0);

  auto trace = appData.Trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], (TraceLine{"bind-failed", "create-orientation", "", "0x80070005"}));
  EXPECT_EQ(trace[1], (TraceLine{"set-scaling-queued", "actual", "100.00", "0x00000000"}));
  Outcome o = Poll();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);
}

TEST_F(SourceRequest, WithoutOptionDetailsTheSetUpTracesInitFailedOnceAndFallsBack) {
  struct Case {
    const char* operation;
    std::u16string argument;
    const char* step;
  } cases[] = {
      {"RoGetActivationFactory", u"Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails",
       "activation-factory"},
      {"IPrintTaskOptionDetailsStatic::GetFromPrintTaskOptions", u"", "get-task-options"},
  };
  UseRenderer();  // the dialog shows page 1 once it has paginated
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    qp::sim::Inject(c.operation, E_ACCESSDENIED, 1, c.argument);
    ASSERT_EQ(Start(), S_OK);
    EXPECT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(LastCallResult("SourceRequested"), S_OK);
    EXPECT_TRUE(qp::sim::HasSource());
    EXPECT_FALSE(qp::sim::Option(u"qpScaleMode"));
    EXPECT_EQ(qp::sim::OptionChangedHandlerCount(), 0u);
    auto trace = appData.Trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], (TraceLine{"init-failed", c.step, "", "0x80070005"}));
    // One line for the failed set-up, then the fixed scaling.
    EXPECT_EQ(trace[1].event, "set-scaling-queued");
    EXPECT_EQ(trace[1].mode, "fit");
    EXPECT_EQ(Poll().firstFailure, 0);
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

TEST_F(SourceRequest, AFailedFirstApplyIsTracedButDoesNotFailTheRequest) {
  UseRenderer();  // the dialog shows page 1 once it has paginated
  // The first options-map read is the apply after the source was handed over.
  qp::sim::Inject("IPrintTaskOptionDetails::get_Options", E_ACCESSDENIED);
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("SourceRequested"), S_OK);
  auto trace = appData.Trace();
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[0].event, "init-success");
  EXPECT_EQ(trace[1].event, "refresh-failed");
  EXPECT_EQ(trace[1].hresult, "0x80070005");
  EXPECT_EQ(trace[2], (TraceLine{"post-source-refresh-failed", "", "", "0x80070005"}));
  // The options stay bound: the next change applies.
  EXPECT_EQ(qp::sim::OptionChangedHandlerCount(), 1u);
  Outcome o = Poll();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);
}

TEST_F(SourceRequest, FailuresAreRecordedAtTheirPhaseAndTheDeferralIsCompleted) {
  struct Case {
    const char* operation;
    std::u16string argument;
    HRESULT hr;
    int32_t phase;
  } cases[] = {
      {"IPrintTaskSourceRequestedArgs::GetDeferral", u"", E_OUTOFMEMORY, 60},
      {"IPrintTask::get_Options", u"", E_ACCESSDENIED, 60},
      {"IPrintTaskOptionsCoreProperties::put_Orientation", u"", E_ACCESSDENIED, 60},
      {"IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions", u"", E_UNEXPECTED, 61},
      {"RoGetActivationFactory", u"Windows.Graphics.Printing.StandardPrintTaskOptions", E_OUTOFMEMORY, 61},
      {"IPrintTaskSourceRequestedArgs::SetSource", u"", E_UNEXPECTED, 63},
      {"IPrintTaskSourceRequestedDeferral::Complete", u"", E_ABORT, 63},
  };
  for (const Case& c : cases) {
    qp::sim::Inject(c.operation, c.hr, 1, c.argument);
    ASSERT_EQ(Start(), S_OK);
    if (c.operation == std::string("IPrintTaskSourceRequestedDeferral::Complete")) {
      // A Complete that failed completed nothing: the dialog waits for the deferral
      // until it ends, so only the host's view can be checked, once the handler has
      // returned and left the dialog waiting.
      EXPECT_TRUE(qp::sim::WaitSettled()) << c.operation;
    } else {
      // The dialog is not left waiting for the deferral.
      EXPECT_TRUE(qp::sim::WaitIdle()) << c.operation;
      EXPECT_EQ(LastCallResult("SourceRequested"), c.hr) << c.operation;
    }
    Outcome o = Poll();
    EXPECT_EQ(o.status, 3) << c.operation;
    EXPECT_EQ(o.firstFailure, c.hr) << c.operation;
    EXPECT_EQ(Phase(), c.phase) << c.operation;
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
  }
}

TEST_F(SourceRequest, SelectedRunStartingAtZeroFailsAtPhase60) {
  selectedPages = {4, 0};
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  Outcome o = Poll();
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.firstFailure, E_INVALIDARG);
  EXPECT_EQ(Phase(), 60);
  auto presets = qp::sim::PresetsAtSource();
  ASSERT_TRUE(presets);
  EXPECT_EQ(presets->customPageRanges, (std::vector<std::pair<INT32, INT32>>{{4, 4}}));
}

TEST_F(SourceRequest, WithoutStatic3TheRangesOptionIsNotDisplayed) {
  auto model = qp::sim::GetPrinterModel();
  model.hasStandardOptionsStatic3 = false;
  qp::sim::SetPrinterModel(model);
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("SourceRequested"), S_OK);
  EXPECT_EQ(qp::sim::DisplayedOptions(),
            (Ids{u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpPageBorder", u"PageMediaSize",
                 u"JobDuplexAllDocumentsContiguously", u"JobCopiesAllDocuments"}));
}

TEST_F(SourceRequest, HostMayFreeItsSelectionAfterTheStart) {
  auto pages = std::make_unique<uint32_t[]>(3);
  pages[0] = 2;
  pages[1] = 3;
  pages[2] = 1;
  std::vector<std::u16string> widePrefixes;
  for (const auto& p : prefixTexts) widePrefixes.push_back(scenario::Wide(p));
  std::vector<const WCHAR*> prefixes;
  for (const auto& p : widePrefixes) prefixes.push_back(AsWcstr(p));
  std::vector<const WCHAR*> labels;
  for (const auto& l : labelTexts) labels.push_back(AsWcstr(l));
  ASSERT_EQ(QP_StartPrintV3(window, AsWcstr(title), prefixes.data(), widths.data(), heights.data(), 3, pages.get(), 3, 1, -1,
                            1, 210, 297, labels.data(), nullptr, nullptr, &session),
            S_OK);
  pages.reset();
  EXPECT_TRUE(qp::sim::WaitIdle());
  auto presets = qp::sim::PresetsAtSource();
  ASSERT_TRUE(presets);
  EXPECT_EQ(presets->customPageRanges, (std::vector<std::pair<INT32, INT32>>{{2, 3}, {1, 1}}));
}

TEST_F(SourceRequest, OptionChangesAreTracedAndOnlyOursAndTheOrientationApply) {
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  const size_t before = appData.Trace().size();

  qp::sim::RaiseNullOptionChange();
  qp::sim::RaiseOptionChange(u"JobCopiesAllDocuments");
  EXPECT_TRUE(qp::sim::WaitIdle());
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), before + 1);
  EXPECT_EQ(trace[before].event, "option-changed");
  EXPECT_EQ(trace[before].mode, "JobCopiesAllDocuments");

  qp::sim::RaiseOptionChange(u"PageOrientation");
  EXPECT_TRUE(qp::sim::WaitIdle());
  trace = appData.Trace();
  ASSERT_EQ(trace.size(), before + 4);
  EXPECT_EQ(trace[before + 1].event, "option-changed");
  EXPECT_EQ(trace[before + 2].event, "set-scaling-queued");
  EXPECT_EQ(trace[before + 3].event, "refresh");
}

TEST_F(SourceRequest, APrinterChangeLeavesTheSettingsAndThePrintAsTheyWere) {
  // Another printer: OptionChanged without an option id, which names nothing of ours.
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  qp::sim::SetOptionValue(u"qpScaleMode", u"actual");
  Outcome before = Settle();
  const size_t traced = appData.Trace().size();
  const auto options = qp::sim::Options();
  const size_t makePages = qp::sim::CallsOf("MakePage").size();

  qp::sim::ChangePrinter();
  Outcome after = Settle();
  auto changes = qp::sim::CallsOf("OptionChanged");
  ASSERT_FALSE(changes.empty());
  EXPECT_TRUE(changes.back().optionId.empty());
  EXPECT_EQ(changes.back().hr, S_OK);
  EXPECT_EQ(appData.Trace().size(), traced);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.firstFailure, 0);
  EXPECT_EQ(qp::sim::CallsOf("MakePage").size(), makePages);
  ASSERT_EQ(qp::sim::Options().size(), options.size());
  for (size_t i = 0; i < options.size(); ++i) EXPECT_EQ(qp::sim::Options()[i].value, options[i].value) << i;

  qp::sim::Print();
  Outcome printed = Settle();
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.firstFailure, 0);
  EXPECT_EQ(appData.Setting("Mode"), "actual");
}

}  // namespace
