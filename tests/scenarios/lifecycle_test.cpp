// Closing a session while the print system still holds and calls what it was given.
#include <thread>

#include "tests/support/winrt_namespaces.h"
#include "tests/scenarios/host.h"

namespace {

using scenario::Host;
using scenario::Outcome;
using Lifecycle = Host;

TEST_F(Lifecycle, SourceRequestAfterCloseAbortsAndCompletesTheDeferral) {
  // The host's own initialisation keeps its apartment after the close, so that a
  // handler bound to it still runs there.
  ASSERT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), S_OK);
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  QP_ClosePrint(session);
  session = nullptr;
  EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);
  qp::sim::RequestSourceAgain();
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("SourceRequested"), E_ABORT);
  RoUninitialize();
}

TEST_F(Lifecycle, CloseWhileTheDialogStillCallsIn) {
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());
  ASSERT_TRUE(qp::sim::HasSource());
  // The user keeps working while the host closes: these calls race with the close.
  for (UINT32 page = 1; page <= 3; ++page) qp::sim::ShowPage(page, 800, 1100);
  qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
  qp::sim::SetOptionValue(u"qpScalePercent", u"50");
  QP_ClosePrint(session);
  session = nullptr;
  qp::sim::ShowPage(2, 400, 550);
  qp::sim::SetOptionValue(u"qpPageBorder", u"on");
  EXPECT_TRUE(qp::sim::WaitIdle());

  // After the close the document refuses, and the option handlers stay harmless.
  qp::sim::RequestPreviewPage(1, 800, 1100);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("MakePage"), E_ABORT);
  // A change delivered to the host's thread after the close finds its apartment gone.
  for (const auto& call : qp::sim::CallsOf("OptionChanged")) {
    EXPECT_TRUE(call.hr == S_OK || call.hr == E_ABORT || call.hr == RPC_E_DISCONNECTED) << std::hex << call.hr;
  }
  qp::sim::Print();
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("MakeDocument"), E_ABORT);
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->pageSizesDips.empty());
}

TEST_F(Lifecycle, ADialogThatNeverAsksForTheSourceEndsCancelledWhenTheUserClosesIt) {
  auto model = qp::sim::GetPrinterModel();
  model.raisesSourceRequested = false;
  qp::sim::SetPrinterModel(model);
  ASSERT_EQ(Start(), S_OK);
  Outcome open = Settle();
  EXPECT_TRUE(qp::sim::HasTask());
  EXPECT_FALSE(qp::sim::HasSource());
  EXPECT_TRUE(qp::sim::CallsOf("SourceRequested").empty());
  EXPECT_EQ(open.status, 0);
  qp::sim::CloseDialog();
  Outcome closed = Settle();
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.firstFailure, 0);
  EXPECT_EQ(qp::sim::UiOperationStatus(), Completed);
  EXPECT_TRUE(qp::sim::DialogEnded());
}

TEST_F(Lifecycle, CloseBeforeTheTaskRequestArrives) {
  ASSERT_EQ(Start(), S_OK);
  QP_ClosePrint(session);
  session = nullptr;
  EXPECT_TRUE(qp::sim::WaitIdle());
  // Whatever the dialog got to do, it is not left waiting and holds nothing it cannot use.
  EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);
}

TEST_F(Lifecycle, PollingKeepsAnsweringAfterAFinalStatus) {
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  qp::sim::CompleteTask(PrintTaskCompletion_Submitted);
  Outcome first = Settle();
  EXPECT_EQ(first.status, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll().status, 1);
}

TEST_F(Lifecycle, PollFromAnotherThreadNeverRefreshesAndTracesWrongThread) {
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  const size_t before = appData.Trace().size();
  Outcome o;
  std::thread other([&] { o = Poll(); });
  other.join();
  EXPECT_EQ(o.status, 0);
  auto trace = appData.Trace();
  ASSERT_GT(trace.size(), before);
  EXPECT_EQ(trace.back().event, "ui-invalidate-failed");
  EXPECT_EQ(trace.back().hresult, "0x8001010E");
}

}  // namespace
