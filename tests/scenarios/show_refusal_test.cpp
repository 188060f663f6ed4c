// Starts the print system refuses to show a dialog for: while the window's dialog is up,
// and from a thread that does not own the window. The start fails with the refusal and
// leaves nothing behind; the dialog on show goes on; a later start works.
#include <filesystem>
#include <thread>

#include "tests/scenarios/host.h"

namespace {

using scenario::Host;
using scenario::Outcome;

class ShowRefusal : public Host {
 protected:
  // A start the print system refuses to show: the start's own side effects only.
  void ExpectRefusedStart(HRESULT refusal) {
    PrintSession* kept = std::exchange(session, nullptr);
    EXPECT_EQ(Start(), refusal);
    EXPECT_EQ(session, nullptr);
    session = kept;
    // The trace log was restarted (a header, 66 bytes) and nothing written to it.
    EXPECT_EQ(std::filesystem::file_size(appData.TracePath()), 66u);
    EXPECT_EQ(qp::sim::CallCount("IPrintManager::remove_PrintTaskRequested"),
              qp::sim::CallCount("IPrintManager::add_PrintTaskRequested") - (session ? 1 : 0));
  }
  void SetRefusals(HRESULT whileOpen, HRESULT otherThread) {
    auto model = qp::sim::GetPrinterModel();
    model.showWhileOpenRefusal = whileOpen;
    model.showOnOtherThreadRefusal = otherThread;
    qp::sim::SetPrinterModel(model);
  }
};

TEST_F(ShowRefusal, ASecondStartWhileTheWindowsDialogIsUpIsRefusedAndTheFirstPrintGoesOn) {
  struct Case {
    const char* name;
    HRESULT refusal;
  } cases[] = {{"the default refusal", E_ILLEGAL_METHOD_CALL}, {"a refusal the test chose", E_ACCESSDENIED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qp::sim::Reset();
    SetRefusals(c.refusal, RPC_E_WRONG_THREAD);
    UseRenderer();
    ASSERT_EQ(Start(), S_OK);
    Outcome open = Settle();
    ASSERT_TRUE(qp::sim::HasSource());

    ExpectRefusedStart(c.refusal);
    // Only the first session's handler is registered, and its dialog is untouched.
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 1u);
    EXPECT_FALSE(qp::sim::DialogEnded());
    EXPECT_EQ(qp::sim::UiOperationStatus(), Started);
    EXPECT_EQ(qp::sim::CallsOf("PrintTaskRequested").size(), 1u);
    EXPECT_EQ(Settle().status, 0);

    // The user prints from the first dialog: the first session reports it.
    qp::sim::Print();
    Outcome printed = Settle();
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.firstFailure, 0);
    EXPECT_EQ(printed.documentPages, 3);
    EXPECT_GE(printed.previewPages, open.previewPages);
    QP_ClosePrint(session);
    session = nullptr;
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);

    // With that dialog over, the window's next start works.
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(Settle().status, 0);
    EXPECT_TRUE(qp::sim::HasSource());
    QP_ClosePrint(session);
    session = nullptr;
    renderer.reset();
  }
}

TEST_F(ShowRefusal, AStartAfterClosingWhileTheDialogIsUpIsRefusedUntilTheUserClosesIt) {
  ASSERT_EQ(Start(), S_OK);
  EXPECT_TRUE(qp::sim::WaitIdle());
  // Closing the session does not dismiss the dialog ...
  QP_ClosePrint(session);
  session = nullptr;
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_FALSE(qp::sim::DialogEnded());
  // ... so the window has it still, and a new start is refused.
  ExpectRefusedStart(E_ILLEGAL_METHOD_CALL);
  EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);

  qp::sim::CloseDialog();
  EXPECT_TRUE(qp::sim::WaitIdle());
  ASSERT_EQ(Start(), S_OK);
  Outcome o = Settle();
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(qp::sim::HasSource());
  EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 1u);
}

TEST_F(ShowRefusal, AStartFromAThreadThatDoesNotOwnTheWindowIsRefused) {
  struct Case {
    const char* name;
    HRESULT refusal;
  } cases[] = {{"the default refusal", RPC_E_WRONG_THREAD},
               {"a refusal the test chose", HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qp::sim::Reset();
    SetRefusals(E_ILLEGAL_METHOD_CALL, c.refusal);
    HRESULT probe = E_FAIL;
    std::thread other([&] {
      ExpectRefusedStart(c.refusal);
      // The failed start undid its runtime initialisation of this thread.
      probe = RoInitialize(RO_INIT_SINGLETHREADED);
      if (SUCCEEDED(probe)) RoUninitialize();
    });
    other.join();
    EXPECT_EQ(probe, S_OK);
    EXPECT_FALSE(qp::sim::HasDialog());
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);

    // The window's own thread starts as usual.
    ASSERT_EQ(Start(), S_OK);
    Outcome o = Settle();
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(qp::sim::HasSource());
    qp::sim::CloseDialog();
    EXPECT_EQ(Settle().status, 2);
    QP_ClosePrint(session);
    session = nullptr;
  }
}

}  // namespace
