#include "dialog/task_state.h"

#include <gtest/gtest.h>

#include "platform/com/runtime_class.h"
#include "dialog/scaling_options.h"
#include "tests/support/print_objects.h"
#include "tests/support/unsupported_methods.h"

namespace {

// A print task that records what is done to its completion event.
class Task final : public qp::RuntimeClass<IPrintTask> {
 public:
  explicit Task(std::vector<std::string>* log) : log_(log) {}
  HRESULT STDMETHODCALLTYPE get_Options(IPrintTaskOptionsCore**) override { return E_NOTIMPL; }
  QP_FAKE_PRINT_TASK_REST
  HRESULT STDMETHODCALLTYPE add_Completed(ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*>*,
                                          EventRegistrationToken* token) override {
    token->value = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_Completed(EventRegistrationToken token) override {
    log_->push_back("remove_Completed " + std::to_string(token.value));
    return S_OK;
  }
  ~Task() override { log_->push_back("task released"); }

 private:
  std::vector<std::string>* log_;
};

TEST(TaskStateTest, DestructionReleasesOptionsThenUnregistersThenReleasesTheTask) {
  qp_test::FaultScope faults;
  std::vector<std::string> log;
  auto details = qp_test::NewOptionDetails();
  {
    auto taskState = std::make_shared<TaskState>();
    taskState->printTask = qp::Make<Task>(&log);
    taskState->completedToken.value = 7;
    taskState->completedRegistered = true;
    auto options = std::make_shared<ScalingOptions>();
    options->optionDetails = details;
    options->optionChangedSubscribed = true;
    options->optionChangedToken.value = 3;
    taskState->scalingOptions = options;
    options.reset();
    qp::fault::Reset();
  }
  EXPECT_EQ(qp_test::Calls("IPrintTaskOptionDetails::remove_OptionChanged"), 1);
  EXPECT_EQ(qp_test::Calls("IPrintTaskOptionDetails::remove_BeginValidation"), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"remove_Completed 7", "task released"}));
}

TEST(TaskStateTest, NeverRegisteredCompletionIsNotTouched) {
  std::vector<std::string> log;
  {
    TaskState taskState;
    taskState.printTask = qp::Make<Task>(&log);
  }
  EXPECT_EQ(log, std::vector<std::string>{"task released"});
}

TEST(ScalingOptionsTest, DestroyedBeforeRegistrationRemovesNothing) {
  qp_test::FaultScope faults;
  auto details = qp_test::NewOptionDetails();
  { ScalingOptions options; options.optionDetails = details; }
  EXPECT_EQ(qp_test::Calls("IPrintTaskOptionDetails::remove_OptionChanged"), 0);
  EXPECT_EQ(qp_test::Calls("IPrintTaskOptionDetails::remove_BeginValidation"), 0);
}

}  // namespace
