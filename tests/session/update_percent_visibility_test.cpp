#include <gtest/gtest.h>

#include <functional>

#include "platform/com/roapi.h"
#include "session/deferred_ui_work.h"
#include "dialog/scaling_options.h"
#include "tests/support/print_objects.h"
#include "base/trace_log.h"
#include "tests/support/local_app_data.h"

namespace {

using qp_test::TraceLine;

using Ids = std::vector<std::u16string>;

// What the stand-in's displayed list cannot do: let the test act in the middle of an
// insertion, as the user's next change would from a dialog thread. Option details that
// hand out the stand-in's own list behind a vector running the test's action inside
// InsertAt; everything else goes to the stand-in's objects.
class ListInterruptedWhileInserting final : public qp::RuntimeClass<IVector<HSTRING>> {
 public:
  ListInterruptedWhileInserting(qp::ComPtr<IVector<HSTRING>> list, std::function<void()> action)
      : list_(std::move(list)), action_(std::move(action)) {}
  HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, HSTRING item) override {
    action_();
    return list_->InsertAt(index, item);
  }
  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, HSTRING* item) override { return list_->GetAt(index, item); }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override { return list_->get_Size(size); }
  HRESULT STDMETHODCALLTYPE GetView(IVectorView<HSTRING>** view) override { return list_->GetView(view); }
  HRESULT STDMETHODCALLTYPE IndexOf(HSTRING value, UINT32* index, boolean* found) override {
    return list_->IndexOf(value, index, found);
  }
  HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, HSTRING item) override { return list_->SetAt(index, item); }
  HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) override { return list_->RemoveAt(index); }
  HRESULT STDMETHODCALLTYPE Append(HSTRING item) override { return list_->Append(item); }
  HRESULT STDMETHODCALLTYPE RemoveAtEnd() override { return list_->RemoveAtEnd(); }
  HRESULT STDMETHODCALLTYPE Clear() override { return list_->Clear(); }
  HRESULT STDMETHODCALLTYPE GetMany(UINT32 start, UINT32 capacity, HSTRING* items, UINT32* actual) override {
    return list_->GetMany(start, capacity, items, actual);
  }
  HRESULT STDMETHODCALLTYPE ReplaceAll(UINT32 count, HSTRING* items) override { return list_->ReplaceAll(count, items); }

 private:
  qp::ComPtr<IVector<HSTRING>> list_;
  std::function<void()> action_;
};

class DetailsInterruptedWhileInserting final
    : public qp::RuntimeClass<IPrintTaskOptionDetails, IPrintTaskOptionsCoreUIConfiguration> {
 public:
  DetailsInterruptedWhileInserting(qp::ComPtr<qp_test::OptionDetails> details, std::function<void()> action)
      : details_(std::move(details)), action_(std::move(action)) {}
  HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>** value) override {
    qp::ComPtr<IVector<HSTRING>> list;
    if (HRESULT hr = details_->get_DisplayedOptions(&list); FAILED(hr)) return hr;
    return qp::Make<ListInterruptedWhileInserting>(list, action_).CopyTo(value);
  }
  HRESULT STDMETHODCALLTYPE get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) override {
    return details_->get_Options(value);
  }
  HRESULT STDMETHODCALLTYPE CreateItemListOption(HSTRING id, HSTRING name, IPrintOptionDetails** option) override {
    return details_->CreateItemListOption(id, name, option);
  }
  HRESULT STDMETHODCALLTYPE CreateTextOption(HSTRING id, HSTRING name, IPrintOptionDetails** option) override {
    return details_->CreateTextOption(id, name, option);
  }
  HRESULT STDMETHODCALLTYPE add_OptionChanged(
      ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>* handler,
      EventRegistrationToken* token) override {
    return details_->add_OptionChanged(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_OptionChanged(EventRegistrationToken token) override {
    return details_->remove_OptionChanged(token);
  }
  HRESULT STDMETHODCALLTYPE add_BeginValidation(ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>* handler,
                                                EventRegistrationToken* token) override {
    return details_->add_BeginValidation(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BeginValidation(EventRegistrationToken token) override {
    return details_->remove_BeginValidation(token);
  }

 private:
  qp::ComPtr<qp_test::OptionDetails> details_;
  std::function<void()> action_;
};

class UpdatePercentVisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoInitialize(RO_INIT_MULTITHREADED);
    RestartTraceLog();
    details = qp_test::NewOptionDetails();
    displayed = qp_test::DisplayedOf(details.Get());
    record = std::make_shared<ScalingOptions>();
    record->optionDetails = details;
  }
  void TearDown() override {
    record.reset();
    RoUninitialize();
  }
  void Request(PercentVisibility value) { record->percentVisibilityRequest.store(value); }

  void Display(const Ids& ids) { qp_test::SetItems(displayed.Get(), ids); }
  Ids Displayed() const { return displayed->Items(); }

  qp_test::FaultScope faults;
  qp_test::LocalAppData appData;
  qp::ComPtr<qp_test::OptionDetails> details;
  qp::ComPtr<qp_test::StringVector> displayed;
  std::shared_ptr<ScalingOptions> record;
};

TEST_F(UpdatePercentVisibilityTest, ShowInsertsRightAfterTheModeOptionWhereverItIs) {
  Display({u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpPageBorder"});
  Request(PercentVisibility::Show);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(),
            (Ids{u"qpOrientation", u"PageOrientation", u"qpScaleMode", u"qpScalePercent", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (TraceLine{"ui-percent-visibility", "visible", "", "0x00000000"}));

  Display({u"a", u"b", u"c", u"qpScaleMode"});
  Request(PercentVisibility::Show);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(), (Ids{u"a", u"b", u"c", u"qpScaleMode", u"qpScalePercent"}));
}

TEST_F(UpdatePercentVisibilityTest, HideRemovesAndRequestsInTheRightShapeAreStillClearedAndTraced) {
  Display({u"qpScaleMode", u"qpScalePercent", u"qpPageBorder"});
  Request(PercentVisibility::Hide);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(), (Ids{u"qpScaleMode", u"qpPageBorder"}));
  Request(PercentVisibility::Hide);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(), (Ids{u"qpScaleMode", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].mode, "hidden");
  EXPECT_EQ(trace[1].mode, "hidden");
}

TEST_F(UpdatePercentVisibilityTest, ARequestStoredDuringTheChangeStaysForTheNextPoll) {
  Display({u"qpScaleMode", u"qpPageBorder"});
  Request(PercentVisibility::Show);
  // The user switches away from "custom" while the percentage is being shown.
  record->optionDetails =
      qp::Make<DetailsInterruptedWhileInserting>(details, [this] { Request(PercentVisibility::Hide); });
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(), (Ids{u"qpScaleMode", u"qpScalePercent", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Hide);
  record->optionDetails = details;
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(), (Ids{u"qpScaleMode", u"qpPageBorder"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  auto trace = appData.Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].mode, "visible");
  EXPECT_EQ(trace[1].mode, "hidden");
}

TEST_F(UpdatePercentVisibilityTest, NothingRequestedDoesNothing) {
  qp_test::FailEveryCall("IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions", E_FAIL);
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_TRUE(appData.Trace().empty());
}

TEST_F(UpdatePercentVisibilityTest, ShowWithoutModeOptionIsKeptUntilTheModeIsDisplayed) {
  Display({u"PageMediaSize"});
  Request(PercentVisibility::Show);
  EXPECT_EQ(UpdatePercentVisibility(*record), E_UNEXPECTED);
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
  EXPECT_TRUE(appData.Trace().empty());

  Display({u"qpScaleMode", u"PageMediaSize"});
  EXPECT_EQ(UpdatePercentVisibility(*record), S_OK);
  EXPECT_EQ(Displayed(), (Ids{u"qpScaleMode", u"qpScalePercent", u"PageMediaSize"}));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::None);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"ui-percent-visibility"});
}

struct FailureCase {
  const char* operation;  // of the displayed list or the option details
  PercentVisibility request;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.operation; }

class PlatformFailureTest : public UpdatePercentVisibilityTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PlatformFailureTest, PlatformFailuresKeepTheRequest) {
  const FailureCase& c = GetParam();
  Display({u"qpScaleMode"});
  if (c.request == PercentVisibility::Hide) Display({u"qpScaleMode", u"qpScalePercent"});
  qp_test::FailEveryCall(c.operation, E_ACCESSDENIED);
  Request(c.request);
  EXPECT_EQ(UpdatePercentVisibility(*record), E_ACCESSDENIED) << c.operation;
  EXPECT_EQ(record->percentVisibilityRequest.load(), c.request) << c.operation;
  EXPECT_TRUE(appData.Trace().empty()) << c.operation;
}

INSTANTIATE_TEST_SUITE_P(UpdatePercentVisibility, PlatformFailureTest,
                         ::testing::Values(FailureCase{"IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions",
                                                       PercentVisibility::Show},
                                           FailureCase{"IVector<HSTRING>::IndexOf", PercentVisibility::Hide},
                                           FailureCase{"IVector<HSTRING>::InsertAt", PercentVisibility::Show},
                                           FailureCase{"IVector<HSTRING>::RemoveAt", PercentVisibility::Hide}));

TEST_F(UpdatePercentVisibilityTest, OptionDetailsWithoutUiConfigurationFails) {
  record->optionDetails = nullptr;
  Request(PercentVisibility::Show);
  EXPECT_TRUE(FAILED(UpdatePercentVisibility(*record)));
  EXPECT_EQ(record->percentVisibilityRequest.load(), PercentVisibility::Show);
}

}  // namespace
