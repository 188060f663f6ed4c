#include "dialog/custom_options.h"

#include <gtest/gtest.h>

#include "platform/com/roapi.h"
#include "dialog/scaling_options.h"
#include "tests/support/print_objects.h"
#include "base/trace_log.h"
#include "tests/support/local_app_data.h"

namespace {

using qp_test::Calls;
using qp_test::FailEveryCall;
using qp_test::TraceLine;
using Ids = std::vector<std::u16string>;

std::vector<WideString> Labels() {
  std::vector<WideString> labels;
  for (int i = 0; i < 13; ++i) {
    std::string s = "label" + std::to_string(i);
    labels.emplace_back(s.begin(), s.end());
  }
  labels[3] = u"";  // empty texts are used as they are
  return labels;
}

class CustomOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoInitialize(RO_INIT_MULTITHREADED);
    RestartTraceLog();
    details = qp_test::NewOptionDetails({u"JobCopiesAllDocuments", u"SomethingThePlatformChose"});
    displayed = qp_test::DisplayedOf(details.Get());
    source = qp::Make<DocumentSource>();
    record = std::make_shared<ScalingOptions>();
  }
  void TearDown() override {
    record.reset();
    RoUninitialize();
  }

  HRESULT Bind(bool fitByDefault = true) {
    return BindCustomOptions(*record, source.Get(), details.Get(), fitByDefault, Labels());
  }
  std::u16string Value(const std::u16string& id) { return qp_test::InfoOf(details.Get(), id).value; }
  Ids Displayed() const { return displayed->Items(); }

  qp_test::FaultScope faults;
  qp_test::LocalAppData appData;
  qp::ComPtr<qp_test::OptionDetails> details;
  qp::ComPtr<qp_test::StringVector> displayed;
  qp::ComPtr<DocumentSource> source;
  std::shared_ptr<ScalingOptions> record;
};

TEST_F(CustomOptionsTest, SavedCustomModeShowsThePercentageAfterTheMode) {
  appData.WriteSetting("Mode", "custom");
  appData.WriteSetting("Percent", " 85,5");
  ASSERT_EQ(Bind(), S_OK);

  std::vector<std::u16string> expected = {u"qpOrientation",
                                          u"PageOrientation",
                                          u"qpScaleMode",
                                          u"qpScalePercent",
                                          u"qpPageBorder",
                                          u"PageMediaSize",
                                          u"JobDuplexAllDocumentsContiguously",
                                          u"JobCopiesAllDocuments",
                                          u"CustomPageRanges"};
  EXPECT_EQ(Displayed(), expected);
  EXPECT_EQ(Value(u"qpScaleMode"), u"custom");
  // The profile functions drop the space around a value; the rest is the text as
  // saved, comma and all.
  EXPECT_EQ(Value(u"qpScalePercent"), u"85,5");
  EXPECT_EQ(Value(u"qpOrientation"), u"auto");
  EXPECT_EQ(Value(u"qpPageBorder"), u"off");

  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].event, "init-success");
  EXPECT_EQ(trace[0].mode, "fit-or-custom");
}

TEST_F(CustomOptionsTest, OptionsCarryTheHostsTextsAndTheRecordIsFilled) {
  ASSERT_EQ(Bind(false), S_OK);
  std::vector<std::u16string> expected = {u"qpOrientation",
                                          u"PageOrientation",
                                          u"qpScaleMode",
                                          u"qpPageBorder",
                                          u"PageMediaSize",
                                          u"JobDuplexAllDocumentsContiguously",
                                          u"JobCopiesAllDocuments",
                                          u"CustomPageRanges"};
  EXPECT_EQ(Displayed(), expected);

  const auto mode = qp_test::InfoOf(details.Get(), u"qpScaleMode");
  EXPECT_EQ(mode.displayName, u"label0");
  using Items = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(mode.items, (Items{{u"fit", u"label1"}, {u"actual", u"label2"}, {u"custom", u""}}));
  EXPECT_EQ(mode.value, u"actual");  // no saved mode and no fit by default
  const auto orientation = qp_test::InfoOf(details.Get(), u"qpOrientation");
  EXPECT_EQ(orientation.displayName, u"label6");
  EXPECT_EQ(orientation.items, (Items{{u"auto", u"label7"}, {u"manual", u"label8"}}));
  const auto border = qp_test::InfoOf(details.Get(), u"qpPageBorder");
  EXPECT_EQ(border.displayName, u"label10");
  EXPECT_EQ(border.items, (Items{{u"off", u"label11"}, {u"on", u"label12"}}));
  const auto percent = qp_test::InfoOf(details.Get(), u"qpScalePercent");
  EXPECT_EQ(percent.displayName, u"label4");
  EXPECT_EQ(percent.type, PrintOptionType_Text);
  EXPECT_EQ(percent.value, u"100");
  EXPECT_EQ(percent.maxCharacters, 8u);
  // Enabled by the binding, not left as the option was made.
  EXPECT_EQ(percent.state, PrintOptionStates_Enabled);
  EXPECT_EQ(Calls("IPrintOptionDetails::put_State", u"qpScalePercent"), 1);

  EXPECT_EQ(record->invalidPercentMessage, u"label5");
  EXPECT_EQ(record->orientationOptionId, u"PageOrientation");
  EXPECT_TRUE(record->optionChangedSubscribed);
  EXPECT_TRUE(record->beginValidationSubscribed);
  EXPECT_EQ(details->OptionChangedHandlerCount(), 1u);
  EXPECT_EQ(details->BeginValidationHandlerCount(), 1u);
  EXPECT_EQ(source->OptionDetailsForTesting(), static_cast<IPrintTaskOptionDetails*>(details.Get()));

  // The last owner going unregisters both handlers.
  record.reset();
  EXPECT_EQ(details->OptionChangedHandlerCount(), 0u);
  EXPECT_EQ(details->BeginValidationHandlerCount(), 0u);
}

struct SavedDefaultsCase {
  const char* border;  // null: no PageBorder key
  const char* orientation;
  std::u16string expectedBorder;
  std::u16string expectedOrientation;
};
void PrintTo(const SavedDefaultsCase& c, std::ostream* out) {
  *out << "border " << (c.border ? c.border : "missing") << ", orientation " << c.orientation;
}

class SavedDefaultsTest : public CustomOptionsTest, public ::testing::WithParamInterface<SavedDefaultsCase> {};

TEST_P(SavedDefaultsTest, SavedBorderAndOrientationChooseTheDefaults) {
  const SavedDefaultsCase& c = GetParam();
  if (c.border) appData.WriteSetting("PageBorder", c.border);
  appData.WriteSetting("Orientation", c.orientation);
  ASSERT_EQ(Bind(), S_OK);
  EXPECT_EQ(Value(u"qpPageBorder"), c.expectedBorder) << c.border;
  EXPECT_EQ(Value(u"qpOrientation"), c.expectedOrientation) << c.orientation;
}

INSTANTIATE_TEST_SUITE_P(CustomOptions, SavedDefaultsTest,
                         ::testing::Values(SavedDefaultsCase{"2", "landscape", u"on", u"manual"},
                                           SavedDefaultsCase{"0", "portrait", u"off", u"manual"},
                                           SavedDefaultsCase{"yes", "manual", u"off", u"manual"},
                                           SavedDefaultsCase{nullptr, "Auto", u"off", u"auto"}));

TEST_F(CustomOptionsTest, FailedOrientationOptionTracesOnceAndRegistersNothing) {
  FailEveryCall("IPrintTaskOptionDetails::CreateItemListOption", E_ACCESSDENIED, u"qpOrientation");
  EXPECT_EQ(Bind(), E_ACCESSDENIED);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (TraceLine{"bind-failed", "create-orientation", "", "0x80070005"}));
  // The mode option stays created with its default, set as such, but is not displayed.
  EXPECT_EQ(Value(u"qpScaleMode"), u"fit");
  EXPECT_EQ(Calls("IPrintOptionDetails::TrySetValue", u"qpScaleMode"), 1);
  EXPECT_EQ(Displayed(),
            (std::vector<std::u16string>{u"JobCopiesAllDocuments", u"SomethingThePlatformChose"}));
  EXPECT_EQ(details->OptionChangedHandlerCount(), 0u);
  EXPECT_EQ(details->BeginValidationHandlerCount(), 0u);
  EXPECT_EQ(source->OptionDetailsForTesting(), nullptr);
  record.reset();
  EXPECT_EQ(Calls("IPrintTaskOptionDetails::remove_OptionChanged"), 0);
  EXPECT_EQ(Calls("IPrintTaskOptionDetails::remove_BeginValidation"), 0);
}

struct StepCase {
  const char* fault;          // the operation that fails at every call
  const char16_t* argument;  // the option id it is aimed at, or every call
  const char* step;
};
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.step; }

class StepNameTest : public CustomOptionsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepNameTest, AFailureIsTracedOnceWithItsStep) {
  const StepCase& c = GetParam();
  FailEveryCall(c.fault, E_UNEXPECTED, c.argument);
  EXPECT_EQ(Bind(), E_UNEXPECTED) << c.fault;
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u) << c.fault;
  EXPECT_EQ(trace[0].event, "bind-failed");
  EXPECT_EQ(trace[0].mode, c.step);
}

INSTANTIATE_TEST_SUITE_P(CustomOptions, StepNameTest,
                         ::testing::Values(StepCase{"IPrintTaskOptionDetails::CreateItemListOption", u"qpScaleMode",
                                                    "create-mode"},
                                           StepCase{"IPrintCustomItemListOptionDetails::AddItem", u"", "add-mode-items"},
                                           StepCase{"IPrintTaskOptionDetails::CreateItemListOption", u"qpPageBorder",
                                                    "create-page-border"},
                                           StepCase{"IPrintTaskOptionDetails::CreateTextOption", u"", "create-percent"},
                                           StepCase{"IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions", u"",
                                                    "get-ui-options"},
                                           StepCase{"IPrintTaskOptionDetails::add_OptionChanged", u"",
                                                    "subscribe-option-changed"}));

TEST_F(CustomOptionsTest, FailedValidationRegistrationUnregistersTheOtherWithTheRecord) {
  FailEveryCall("IPrintTaskOptionDetails::add_BeginValidation", E_OUTOFMEMORY);
  EXPECT_EQ(Bind(), E_OUTOFMEMORY);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].mode, "subscribe-validation");
  EXPECT_EQ(details->OptionChangedHandlerCount(), 1u);
  record.reset();
  EXPECT_EQ(details->OptionChangedHandlerCount(), 0u);
  EXPECT_EQ(Calls("IPrintTaskOptionDetails::remove_OptionChanged"), 1);
  EXPECT_EQ(Calls("IPrintTaskOptionDetails::remove_BeginValidation"), 0);
}

TEST_F(CustomOptionsTest, RecordWithoutSharedOwnershipFailsWithEFail) {
  ScalingOptions unowned;
  EXPECT_EQ(BindCustomOptions(unowned, source.Get(), details.Get(), true, Labels()), E_FAIL);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].mode, "display-percent");
  EXPECT_EQ(trace[0].hresult, "0x80004005");
  EXPECT_EQ(details->OptionChangedHandlerCount(), 0u);
}

TEST_F(CustomOptionsTest, BoxStringKeepsItsOwnCopy) {
  std::u16string text = u"abc";
  auto boxed = BoxString(text.c_str());
  text = u"xyz";
  EXPECT_EQ(qp_test::ValueText(boxed.Get()), u"abc");
  EXPECT_EQ(qp_test::ValueText(BoxString(u"").Get()), u"");
}

}  // namespace
