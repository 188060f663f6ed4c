#include "dialog/print_task_handlers.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/com/roapi.h"
#include "dialog/scaling_options.h"
#include "tests/support/print_objects.h"
#include "base/trace_log.h"
#include "tests/support/local_app_data.h"

namespace {

using qp_test::TraceLine;

class CompletionArgs final : public qp::RuntimeClass<IPrintTaskCompletedEventArgs> {
 public:
  CompletionArgs(int value, HRESULT readResult) : value_(value), readResult_(readResult) {}
  HRESULT STDMETHODCALLTYPE get_Completion(PrintTaskCompletion* value) override {
    if (FAILED(readResult_)) return readResult_;
    *value = static_cast<PrintTaskCompletion>(value_);
    return S_OK;
  }

 private:
  int value_;
  HRESULT readResult_;
};

TEST(TaskCompletedTest, CompletionBecomesTheOutcome) {
  struct Case {
    int completion;
    HRESULT read;
    int32_t status;
    int32_t failure;
  } cases[] = {
      {PrintTaskCompletion_Abandoned, S_OK, 2, 0}, {PrintTaskCompletion_Canceled, S_OK, 2, 0},
      {PrintTaskCompletion_Failed, S_OK, 3, 0},    {PrintTaskCompletion_Submitted, S_OK, 1, 0},
      {17, S_OK, 2, 0},                            {0, E_ACCESSDENIED, 3, E_ACCESSDENIED},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<State>(1);
    state->SetPhase(Phase::PrintDocument);
    auto handler = MakeTaskCompletedHandler(state);
    ASSERT_TRUE(handler);
    auto args = qp::Make<CompletionArgs>(c.completion, c.read);
    EXPECT_EQ(handler->Invoke(nullptr, args.Get()), S_OK);
    State::Values v = state->Snapshot();
    EXPECT_EQ(v.status, c.status) << c.completion;
    EXPECT_EQ(v.firstFailure, c.failure) << c.completion;
    EXPECT_EQ(state->ReportedPhase(), 100);
  }
}

// Each handler answers IUnknown and its own delegate interface, nothing else.
template <class Delegate>
void ExpectOnlyOwnInterface(const qp::ComPtr<Delegate>& handler) {
  ASSERT_TRUE(handler);
  void* p = nullptr;
  EXPECT_EQ(handler->QueryInterface(__uuidof(IUnknown), &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(handler->QueryInterface(__uuidof(Delegate), &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
  for (const IID& other : {__uuidof(IAgileObject), __uuidof(IInspectable), __uuidof(IMarshal),
                           __uuidof(IWeakReferenceSource), __uuidof(IPrintTaskSourceRequestedArgs)}) {
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(other, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
}

TEST(HandlerObjectsTest, AnswerOnlyIUnknownAndTheirDelegate) {
  auto state = std::make_shared<State>(1);
  auto options = std::make_shared<ScalingOptions>();
  TaskRequestContext taskContext;
  taskContext.state = state;
  taskContext.taskState = std::make_shared<TaskState>();
  ExpectOnlyOwnInterface(MakePrintTaskRequestedHandler(taskContext));
  SourceRequestContext sourceContext;
  sourceContext.state = state;
  ExpectOnlyOwnInterface(MakeSourceRequestedHandler(sourceContext));
  ExpectOnlyOwnInterface(MakeTaskCompletedHandler(state));
  ExpectOnlyOwnInterface(MakeOptionChangedHandler(options));
  ExpectOnlyOwnInterface(MakeBeginValidationHandler(options));
}

TEST(HandlerObjectsTest, ReleaseWhatTheyOwnWithTheLastReference) {
  auto state = std::make_shared<State>(1);
  auto handler = MakeTaskCompletedHandler(state);
  EXPECT_EQ(state.use_count(), 2);
  handler.Reset();
  EXPECT_EQ(state.use_count(), 1);
}

class Deferral final : public qp::RuntimeClass<IPrintTaskSourceRequestedDeferral> {
 public:
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completions;
    return S_OK;
  }
  int completions = 0;
};

class SourceArgs final : public qp::RuntimeClass<IPrintTaskSourceRequestedArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_Deadline(DateTime*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSource(IPrintDocumentSource*) override {
    ++sources;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(IPrintTaskSourceRequestedDeferral** out) override {
    return deferral.CopyTo(out);
  }
  qp::ComPtr<Deferral> deferral = qp::Make<Deferral>();
  int sources = 0;
};

TEST(SourceRequestedTest, WithoutTheTaskRecordOrItsTaskTheRequestFailsAtPhase60AndCompletes) {
  struct Case {
    const char* name;
    bool recordGone;
    HRESULT expected;
  } cases[] = {{"task record gone", true, E_ABORT}, {"no print task yet", false, E_UNEXPECTED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<State>(1);
    auto taskState = std::make_shared<TaskState>();
    SourceRequestContext context;
    context.state = state;
    context.taskState = taskState;
    if (c.recordGone) taskState.reset();
    auto handler = MakeSourceRequestedHandler(context);
    auto args = qp::Make<SourceArgs>();
    EXPECT_EQ(handler->Invoke(args.Get()), c.expected);
    EXPECT_EQ(args->deferral->completions, 1);
    EXPECT_EQ(args->sources, 0);
    State::Values v = state->Snapshot();
    EXPECT_EQ(v.status, 3);
    EXPECT_EQ(v.firstFailure, c.expected);
    EXPECT_EQ(state->ReportedPhase(), 60);
  }
}

class OptionHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoInitialize(RO_INIT_MULTITHREADED);
    RestartTraceLog();
    record = std::make_shared<ScalingOptions>();
    // Option details without any of the application's options: a run of
    // ApplyOptionValues shows up as "refresh-failed".
    details = qp_test::NewOptionDetails();
    record->optionDetails = details;
    record->orientationOptionId = u"PageOrientation";
  }
  void TearDown() override { RoUninitialize(); }

  // The print system raises OptionChanged for id (a null id when nullId) to the
  // handler alone.
  static HRESULT Raise(qp_test::OptionDetails* to, const qp::ComPtr<OptionChangedHandler>& handler,
                       const std::u16string& id, bool nullId = false) {
    EventRegistrationToken token{};
    EXPECT_EQ(to->add_OptionChanged(handler.Get(), &token), S_OK);
    const HRESULT hr = to->RaiseOptionChanged(nullId ? std::nullopt : std::optional<std::u16string>(id));
    EXPECT_EQ(to->remove_OptionChanged(token), S_OK);
    return hr;
  }
  HRESULT Changed(const std::u16string& id, bool nullId = false) {
    return Raise(details.Get(), MakeOptionChangedHandler(record), id, nullId);
  }

  qp_test::LocalAppData appData;
  qp::ComPtr<qp_test::OptionDetails> details;
  std::shared_ptr<ScalingOptions> record;
};

TEST_F(OptionHandlersTest, NullIdIsIgnoredWithoutTrace) {
  EXPECT_EQ(Changed(u"", true), S_OK);
  EXPECT_TRUE(appData.Trace().empty());
}

TEST_F(OptionHandlersTest, OnlyTheCustomAndStandardOrientationOptionsApply) {
  struct Case {
    std::u16string id;
    bool applies;
  } cases[] = {
      {u"qpScaleMode", true},   {u"qpScalePercent", true},         {u"qpOrientation", true},
      {u"qpPageBorder", true},  {u"PageOrientation", true},        {u"JobCopiesAllDocuments", false},
      {u"QPSCALEMODE", false},  {u"qpScaleMode ", false},          {u"", false},
  };
  for (const Case& c : cases) {
    RestartTraceLog();
    const HRESULT hr = Changed(c.id);
    auto trace = appData.Trace();
    ASSERT_GE(trace.size(), 1u);
    const std::string id(c.id.begin(), c.id.end());
    EXPECT_EQ(trace[0], (TraceLine{"option-changed", id, "", "0x00000000"}));
    if (c.applies) {
      EXPECT_EQ(hr, E_BOUNDS);
      ASSERT_EQ(trace.size(), 2u);
      EXPECT_EQ(trace[1].event, "refresh-failed");
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(trace.size(), 1u);
    }
  }
}

TEST_F(OptionHandlersTest, ChangeDuringARunAppliesNothing) {
  record->applying.store(true);
  EXPECT_EQ(Changed(u"qpScaleMode"), S_OK);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"option-changed"});
}

TEST_F(OptionHandlersTest, GoneRecordTracesAndSucceeds) {
  auto changed = MakeOptionChangedHandler(record);
  auto validation = MakeBeginValidationHandler(record);
  record.reset();
  EXPECT_EQ(Raise(details.Get(), changed, u"qpScaleMode"), S_OK);
  EXPECT_EQ(validation->Invoke(nullptr, nullptr), S_OK);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"option-changed"});
}

TEST_F(OptionHandlersTest, BeginValidationApplies) {
  auto validation = MakeBeginValidationHandler(record);
  EXPECT_EQ(validation->Invoke(nullptr, nullptr), E_BOUNDS);
  EXPECT_EQ(appData.TraceEvents(), std::vector<std::string>{"refresh-failed"});
}

}  // namespace
