#include <gtest/gtest.h>

#include "platform/com/roapi.h"
#include "session/deferred_ui_work.h"
#include "dialog/scaling_options.h"
#include "tests/support/print_fakes.h"
#include "base/trace_log.h"
#include "tests/support/local_app_data.h"

namespace {

using qp_test::TraceLine;

using Ids = std::vector<std::u16string>;

class UpdatePercentVisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoInitialize(RO_INIT_MULTITHREADED);
    RestartTraceLog();
    details = qp::Make<fakes::OptionDetails>();
    record = std::make_shared<ScalingOptions>();
    record->optionDetails = details;
  }
  void TearDown() override {
    record.reset();
    RoUninitialize();
  }
  void Request(PercentVisibility value) { record->percentVisibilityRequest.store(value); }

  qp_test::LocalAppData appData;
  qp::ComPtr<fakes::OptionDetails> details;
  std::shared_ptr<ScalingOptions> record;
};

TEST_F(UpdatePercentVisibilityTest, ShowInsertsRightAfterTheModeOptionWhereverItIs) {
  details->displayed->items = {u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpPageBorder"};
  Request(PercentVisibility::Show);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items,
            (Ids{u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpScalePercent", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (TraceLine{"ui-percent-visibility", "visible", "", "0x00000000"}));

  details->displayed->items = {u"a", u"b", u"c", u"qpScaleMode"};
  Request(PercentVisibility::Show);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items, (Ids{u"a", u"b", u"c", u"qpScaleMode", u"qpScalePercent"}));
}

TEST_F(UpdatePercentVisibilityTest, HideRemovesAndRequestsInTheRightShapeAreStillClearedAndTraced) {
  details->displayed->items = {u"qpScaleMode", u"qpScalePercent", u"qpPageBorder"};
  Request(PercentVisibility::Hide);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items, (Ids{u"qpScaleMode", u"qpPageBorder"}));
  Request(PercentVisibility::Hide);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items, (Ids{u"qpScaleMode", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].mode, "hidden");
  EXPECT_EQ(trace[1].mode, "hidden");
}

TEST_F(UpdatePercentVisibilityTest, ARequestStoredDuringTheChangeStaysForTheNextPoll) {
  details->displayed->items = {u"qpScaleMode", u"qpPageBorder"};
  Request(PercentVisibility::Show);
  // The user switches away from "custom" while the percentage is being shown.
  details->displayed->whileChanging = [this] { Request(PercentVisibility::Hide); };
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items, (Ids{u"qpScaleMode", u"qpScalePercent", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Hide);
  details->displayed->whileChanging = nullptr;
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items, (Ids{u"qpScaleMode", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].mode, "visible");
  EXPECT_EQ(trace[1].mode, "hidden");
}

TEST_F(UpdatePercentVisibilityTest, NothingRequestedDoesNothing) {
  details->faults.failing["get_DisplayedOptions"] = E_FAIL;
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_TRUE(appData.Trace().empty());
}

TEST_F(UpdatePercentVisibilityTest, ShowWithoutModeOptionIsKeptUntilTheModeIsDisplayed) {
  details->displayed->items = {u"PageMediaSize"};
  Request(PercentVisibility::Show);
  EXPECT_EQ(UpdatePercentVisibility(*record), E_UNEXPECTED);
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_TRUE(appData.Trace().empty());

  details->displayed->items = {u"qpScaleMode", u"PageMediaSize"};
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(details->displayed->items, (Ids{u"qpScaleMode", u"qpScalePercent", u"PageMediaSize"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"ui-percent-visibility"});
}

struct FailureCase {
  const char* method;
  bool onList;  // a method of the displayed list, else of the option details
  PercentVisibility request;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.method; }

class PlatformFailureTest : public UpdatePercentVisibilityTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PlatformFailureTest, PlatformFailuresKeepTheRequest) {
  const FailureCase& c = GetParam();
  details->displayed->items = {u"qpScaleMode"};
  if (c.request == PercentVisibility::Hide) details->displayed->items.push_back(u"qpScalePercent");
  if (c.onList)
    details->displayed->faults.failing[c.method] = E_ACCESSDENIED;
  else
    details->faults.failing[c.method] = E_ACCESSDENIED;
  Request(c.request);
  EXPECT_EQ(UpdatePercentVisibility(*record), E_ACCESSDENIED) << c.method;
  EXPECT_EQ(record->percentVisibilityRequest.load(), c.request) << c.method;
  EXPECT_TRUE(appData.Trace().empty()) << c.method;
}

INSTANTIATE_TEST_SUITE_P(UpdatePercentVisibility, PlatformFailureTest,
                         ::testing::Values(FailureCase{"get_DisplayedOptions", false, PercentVisibility::Show},
                                           FailureCase{"IndexOf", true, PercentVisibility::Hide},
                                           FailureCase{"InsertAt", true, PercentVisibility::Show},
                                           FailureCase{"RemoveAt", true, PercentVisibility::Hide}));

TEST_F(UpdatePercentVisibilityTest, OptionDetailsWithoutUiConfigurationFails) {
  record->optionDetails = nullptr;
  Request(PercentVisibility::Show);
  EXPECT_TRUE(FAILED(UpdatePercentVisibility(*record)));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
}

}  // namespace
