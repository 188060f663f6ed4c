// The host's thread is a single-threaded apartment and the product's handlers are not
// agile, so on Windows their calls arrive marshalled: as messages that run only while
// the host's thread dispatches them. These scenarios ask the print system for that
// delivery whatever the environment says.
#include <chrono>
#include <functional>
#include <thread>

#include "tests/scenarios/host.h"
#include "tests/wine.h"

namespace {

using scenario::Host;
using scenario::Outcome;

class Apartment : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    qp::sim::SetApartmentDelivery(qp::sim::ApartmentDelivery::Message);
  }
  // Runs body as the host on a thread of its own, with a window of that thread that is
  // never shown: nothing but the library initialises COM there (Wine's ShowWindow, as
  // in the fixture, would enter an apartment of its own).
  void AsHostWithoutOtherApartment(const std::function<void()>& body) {
    std::thread host([&] {
      HWND own = qp::sim::CreateWindow();
      std::swap(window, own);
      body();
      if (session) QP_ClosePrint(session);
      session = nullptr;
      qp::sim::Reset();  // its dialog ends before its window goes
      std::swap(window, own);
      qp::sim::DestroyWindow(own);
    });
    host.join();
  }
  // The delivered calls' names; each must have run on this thread.
  std::vector<std::string> DeliveredHere() {
    std::vector<std::string> names;
    for (const auto& call : qp::sim::DeliveredCalls()) {
      EXPECT_EQ(call.threadId, GetCurrentThreadId()) << call.what;
      names.push_back(call.what);
    }
    return names;
  }
};

TEST_F(Apartment, HandlersRunOnTheHostsThreadOnlyWhileItDispatchesMessages) {
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  // The dialog asks for a task at once, but the request waits for a message loop: it
  // arrives as a message, which stays undispatched until the host pumps.
  MSG message;
  for (int i = 0; i < 20000 && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); ++i) Sleep(1);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) << "the request was not delivered as a message";
  Outcome waiting = Poll();
  EXPECT_EQ(waiting.status, 0);
  EXPECT_EQ(Phase(), 30);
  EXPECT_FALSE(qp::sim::HasTask());
  EXPECT_TRUE(qp::sim::DeliveredCalls().empty());

  Outcome open = Settle();
  EXPECT_EQ(open.status, 0);
  ASSERT_TRUE(qp::sim::HasSource());
  EXPECT_EQ(open.previewPages, 1);
  qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
  qp::sim::SetOptionValue(u"qpScalePercent", u"50");
  Settle();
  // The option handler ran here between two polls; the poll after it shows the percentage.
  auto shown = qp::sim::DisplayedOptions();
  EXPECT_NE(std::find(shown.begin(), shown.end(), u"qpScalePercent"), shown.end());
  qp::sim::Print();
  Outcome printed = Settle();
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.firstFailure, 0);
  EXPECT_EQ(printed.documentPages, 3);

  EXPECT_EQ(DeliveredHere(), (std::vector<std::string>{"PrintTaskRequested", "SourceRequested", "OptionChanged",
                                                        "OptionChanged", "BeginValidation", "Completed"}));
  // The document source is agile: none of its calls came to this thread.
  for (const auto& call : qp::sim::CallsOf("MakePage")) EXPECT_EQ(call.hr, S_OK);
}

TEST_F(Apartment, ATaskRequestedBeforeShowReturnsRunsInsideTheStart) {
  auto model = qp::sim::GetPrinterModel();
  model.taskRequestedBeforeShowReturns = true;
  qp::sim::SetPrinterModel(model);
  ASSERT_EQ(Start(), S_OK);
  // Show waited for the request as an outgoing call does, dispatching it meanwhile (and
  // perhaps the source request after it, which may come before the wait is over).
  std::vector<std::string> delivered = DeliveredHere();
  ASSERT_FALSE(delivered.empty());
  EXPECT_EQ(delivered.front(), "PrintTaskRequested");
  EXPECT_TRUE(qp::sim::HasTask());
  EXPECT_GE(Phase(), 50);
  Outcome open = Settle();
  EXPECT_EQ(open.status, 0);
  EXPECT_TRUE(qp::sim::HasSource());
}

TEST_F(Apartment, CallsAfterTheHostsApartmentEndedFailAsDisconnected) {
  HRESULT sourceAgain = S_FALSE;
  size_t before = 0, after = 0;
  bool hadSource = false;
  AsHostWithoutOtherApartment([&] {
    EXPECT_EQ(Start(), S_OK);
    Settle();
    hadSource = qp::sim::HasSource();
    before = qp::sim::DeliveredCalls().size();
    // The close undoes the start's RoInitialize: the host's apartment ends with it.
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::RequestSourceAgain();
    EXPECT_TRUE(qp::sim::WaitIdle());
    sourceAgain = LastCallResult("SourceRequested");
    after = qp::sim::DeliveredCalls().size();
  });
  EXPECT_TRUE(hadSource);
  EXPECT_EQ(sourceAgain, RPC_E_DISCONNECTED);
  EXPECT_EQ(after, before);
}

// The job ends as the host closes: the dialog raised Completed, and its call waits in
// the host's message queue when the close comes. What becomes of it, and of the calls
// after it, depends on whether the thread's apartment outlived the close's
// RoUninitialize.
class CompletedAtTheClose : public Apartment {
 protected:
  // Starts, lets the task complete and closes before the host dispatches the call.
  void CloseWithCompletedWaiting() {
    ASSERT_EQ(Start(), S_OK);
    Settle();
    ASSERT_TRUE(qp::sim::HasSource());
    deliveredBefore = qp::sim::DeliveredCalls().size();
    qp::sim::CompleteTask(ABI::Windows::Graphics::Printing::PrintTaskCompletion_Submitted);
    MSG message;
    for (int i = 0; i < 20000 && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); ++i) Sleep(1);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) << "Completed was not delivered as a message";
    QP_ClosePrint(session);
    session = nullptr;
    EXPECT_TRUE(qp::sim::WaitIdle());  // dispatches what the thread still gets
  }
  size_t deliveredBefore = 0;
};

// Nothing but the library initialised COM on the thread: the close ends the apartment,
// and the waiting call fails as disconnected.
TEST_F(CompletedAtTheClose, FailsAsDisconnectedOnceTheApartmentIsGone) {
  HRESULT completed = S_FALSE;
  size_t deliveredAfter = 0;
  AsHostWithoutOtherApartment([&] {
    CloseWithCompletedWaiting();
    completed = LastCallResult("Completed");
    deliveredAfter = qp::sim::DeliveredCalls().size();
  });
  EXPECT_EQ(completed, RPC_E_DISCONNECTED);
  EXPECT_EQ(deliveredAfter, deliveredBefore);
}

// Someone else keeps the thread in its apartment (here the host's own RoInitialize; a
// shown window under Wine does the same by itself): the call is delivered after the
// close and runs on the host's thread, and the product's handler, which holds the
// session's state itself, answers it harmlessly.
TEST_F(CompletedAtTheClose, IsDeliveredAndAnsweredWhileSomeoneElseKeepsTheApartment) {
  ASSERT_TRUE(SUCCEEDED(RoInitialize(RO_INIT_SINGLETHREADED)));
  CloseWithCompletedWaiting();
  EXPECT_EQ(LastCallResult("Completed"), S_OK);
  const std::vector<std::string> delivered = DeliveredHere();
  ASSERT_EQ(delivered.size(), deliveredBefore + 1);
  EXPECT_EQ(delivered.back(), "Completed");
  EXPECT_TRUE(qp::sim::DialogEnded());
  RoUninitialize();
}

TEST_F(Apartment, AHostThatStopsDispatchingIsReportedRatherThanHung) {
  stallsExpected = true;
  qp::sim::SetDeliveryWatchdog(std::chrono::milliseconds(200));
  ASSERT_EQ(Start(), S_OK);
  // A host busy elsewhere: it polls, but runs no message loop.
  for (int i = 0; i < 2000 && qp::sim::DeliveryStalls().size() == stallsBefore; ++i) Sleep(5);
  ASSERT_EQ(qp::sim::DeliveryStalls().size(), stallsBefore + 1);
  EXPECT_EQ(qp::sim::DeliveryStalls().back().rfind("PrintTaskRequested: ", 0), 0u) << qp::sim::DeliveryStalls().back();
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(LastCallResult("PrintTaskRequested"), RPC_E_TIMEOUT);
  EXPECT_TRUE(qp::sim::DeliveredCalls().empty());
  EXPECT_FALSE(qp::sim::HasTask());
  EXPECT_EQ(Poll().status, 0);
  // The user gives up on a dialog without a task: the host learns it from the operation.
  qp::sim::CloseDialog();
  EXPECT_EQ(Settle().status, 2);
}

TEST_F(Apartment, AMultithreadedHostsHandlersRunOnTheDialogsThreads) {
  UseRenderer();
  Outcome open;
  std::vector<qp::sim::DeliveredCall> delivered;
  bool hadSource = false;
  std::thread host([&] {
    ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
    // The print dialog is shown for a window of the thread that starts.
    HWND own = qp::sim::CreateWindow();
    std::swap(window, own);
    EXPECT_EQ(Start(), S_OK);
    EXPECT_TRUE(qp::sim::WaitIdle());
    open = Poll();
    delivered = qp::sim::DeliveredCalls();
    hadSource = qp::sim::HasSource();
    if (session) QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();  // its dialog ends before its window goes
    std::swap(window, own);
    qp::sim::DestroyWindow(own);
    RoUninitialize();
  });
  host.join();
  EXPECT_TRUE(hadSource);
  EXPECT_EQ(open.status, 0);
  EXPECT_EQ(open.previewPages, 1);
  EXPECT_TRUE(delivered.empty());
}

// The host as the fixture plays it: a shown window and no COM initialisation of its
// own. Under Wine the shown window keeps the thread's apartment past the close, so the
// call is delivered; on the stand-in nothing does, so it fails as disconnected; Windows
// may do either. Whichever it is, the close holds.
TEST_F(CompletedAtTheClose, AfterTheCloseOfAHostThatShowedItsWindow) {
  CloseWithCompletedWaiting();
  const HRESULT completed = LastCallResult("Completed");
  EXPECT_TRUE(completed == S_OK || completed == RPC_E_DISCONNECTED) << std::hex << completed;
#ifdef _WIN32
  if (RunningOnWine()) {
    EXPECT_EQ(completed, S_OK);
  }
#else
  EXPECT_EQ(completed, RPC_E_DISCONNECTED);
#endif
  EXPECT_EQ(qp::sim::DeliveredCalls().size(), deliveredBefore + (completed == S_OK ? 1 : 0));
}

}  // namespace
