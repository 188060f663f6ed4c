// The print-task request's deadline: a request the host answers too late is ignored by
// the print system, which then shows no dialog. The host must not wait for it.
#include <chrono>

#include "tests/scenarios/host.h"

namespace {

using namespace std::chrono_literals;
using scenario::Host;
using scenario::Outcome;
using RequestDeadline = Host;

void SetRequestTiming(std::chrono::milliseconds deadline, bool beforeShowReturns) {
  auto model = qp::sim::GetPrinterModel();
  model.taskRequestDeadline = deadline;
  model.taskRequestedBeforeShowReturns = beforeShowReturns;
  qp::sim::SetPrinterModel(model);
}

TEST_F(RequestDeadline, ARequestAnsweredAfterItsDeadlineEndsTheSessionCancelled) {
  // A deadline of no length: the handler always returns after it, whether the request
  // comes after the show returned or while it waits. A failure the handler recorded
  // stays the outcome.
  struct Case {
    const char* name;
    bool beforeShowReturns;
    const char* fault;
    int32_t status;
    HRESULT firstFailure;
  } cases[] = {
      {"after the show returned", false, nullptr, 2, S_OK},
      {"while the show waits", true, nullptr, 2, S_OK},
      {"a handler that failed", false, "IPrintTask::add_Completed", 3, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qp::sim::Reset();
    SetRequestTiming(0ms, c.beforeShowReturns);
    if (c.fault) qp::sim::Inject(c.fault, c.firstFailure);
    ASSERT_EQ(Start(), S_OK);
    Outcome o = Settle();
    // The handler ran to its end and created its task; the dialog never used it.
    EXPECT_EQ(Phase(), 50);
    auto requests = qp::sim::CallsOf("PrintTaskRequested");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].hr, c.firstFailure);
    EXPECT_EQ(requests[0].detail, "ignored: not answered by its deadline");
    EXPECT_FALSE(qp::sim::HasTask());
    EXPECT_TRUE(qp::sim::CallsOf("SourceRequested").empty());
    EXPECT_TRUE(qp::sim::DialogEnded());
    EXPECT_EQ(qp::sim::UiOperationStatus(), Completed);
    // No completion will ever come: the host learns at once that nothing was printed.
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.firstFailure, c.firstFailure);
    EXPECT_EQ(o.previewPages, 0);
    EXPECT_EQ(Poll().status, c.status);

    QP_ClosePrint(session);
    session = nullptr;
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);
    // The trace has its header and no line about the ignored task.
    EXPECT_TRUE(appData.Trace().empty());
  }

  // The next start, with the time to answer, opens the dialog and prints.
  qp::sim::Reset();
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  Outcome open = Settle();
  EXPECT_EQ(open.status, 0);
  EXPECT_GE(open.previewPages, 1);
  qp::sim::Print();
  Outcome printed = Settle();
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.documentPages, 3);
}

TEST_F(RequestDeadline, ARequestAnsweredInTimeOpensTheDialogAsBefore) {
  SetRequestTiming(30s, false);
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  Outcome open = Settle();
  auto requests = qp::sim::CallsOf("PrintTaskRequested");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].hr, S_OK);
  EXPECT_EQ(requests[0].detail, "");
  EXPECT_TRUE(qp::sim::HasTask());
  EXPECT_TRUE(qp::sim::HasSource());
  EXPECT_EQ(open.status, 0);
  EXPECT_EQ(open.firstFailure, 0);
  EXPECT_GE(open.previewPages, 1);
  // The handler answers by returning: it neither reads the deadline nor defers.
  EXPECT_EQ(qp::sim::CallCount("IPrintTaskRequest::get_Deadline"), 0);
  EXPECT_EQ(qp::sim::CallCount("IPrintTaskRequest::GetDeferral"), 0);
  qp::sim::CloseDialog();
  Outcome closed = Settle();
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.firstFailure, 0);
}

}  // namespace
