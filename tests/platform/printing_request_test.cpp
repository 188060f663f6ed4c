// The print-task request's deadline and deferral, and what ShowPrintUIForWindowAsync
// refuses, against the small host of printing_test_host.h.
#include <chrono>
#include <ctime>

#include "tests/platform/printing_test_host.h"

namespace printing_test {
namespace {

namespace sim = qp::sim;
using namespace std::chrono_literals;

void SetDeadline(std::chrono::milliseconds length) {
  auto model = sim::GetPrinterModel();
  model.taskRequestDeadline = length;
  sim::SetPrinterModel(model);
}

using PrintRequest = PrintingTest;

// Seconds since 1970 of a DateTime (100-ns intervals since 1601-01-01 UTC).
double UnixSeconds(const DateTime& time) { return time.UniversalTime / 1e7 - 11644473600.0; }

// A host whose request handler takes the request's deferral and creates its task only
// when the test completes it, as an application that prepares its document first.
class DeferringHost {
 public:
  DeferringHost() : host(false) {
    auto handler = qp::Make<TaskRequestedDelegate>([this](IPrintManager*, IPrintTaskRequestedEventArgs* args) {
      ComPtr<IPrintTaskRequest> request;
      HRESULT hr = args->get_Request(&request);
      if (FAILED(hr)) return hr;
      std::lock_guard guard(lock);
      if (FAILED(hr = request->get_Deadline(&deadline))) return hr;
      if (FAILED(hr = request->GetDeferral(&deferral))) return hr;
      this->args = args;
      return S_OK;
    });
    EXPECT_EQ(host.manager->add_PrintTaskRequested(handler.Get(), &host.token), S_OK);
    host.registered = true;
  }
  // Waits until the handler has taken the deferral; false after ten seconds.
  bool WaitUntilDeferred() {
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard guard(lock);
        if (deferral) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Creates the task through the small host's own handler, then completes the deferral.
  void Answer() {
    std::lock_guard guard(lock);
    ASSERT_TRUE(args && deferral);
    EXPECT_EQ(host.OnTaskRequested(args.Get()), S_OK);
    EXPECT_EQ(deferral->Complete(), S_OK);
    args = nullptr;
    deferral = nullptr;
  }

  TestHost host;
  std::mutex lock;
  DateTime deadline{};
  ComPtr<IPrintTaskRequestedEventArgs> args;
  ComPtr<IPrintTaskRequestedDeferral> deferral;
};

TEST_F(PrintRequest, TheDeadlineIsAFileTimeOfTheModelsLengthFromTheRequest) {
  SetDeadline(30s);
  DeferringHost deferring;
  const auto before = std::time(nullptr);
  ASSERT_EQ(deferring.host.Show(), S_OK);
  ASSERT_TRUE(deferring.WaitUntilDeferred());
  const auto after = std::time(nullptr);
  double seconds;
  {
    std::lock_guard guard(deferring.lock);
    seconds = UnixSeconds(deferring.deadline);
  }
  EXPECT_GE(seconds, double(before) + 30 - 1);
  EXPECT_LE(seconds, double(after) + 30 + 1);
  deferring.Answer();
  ASSERT_TRUE(sim::WaitIdle());
  deferring.host.Close();
}

TEST_F(PrintRequest, ADeferredAnswerOpensTheDialogWhenCompletedInTimeAndIsIgnoredAfter) {
  // In time: the task created during the deferral is the dialog's. Late: the deferral
  // is still open when the deadline passes.
  for (bool inTime : {true, false}) {
    SCOPED_TRACE(inTime ? "completed in time" : "the deadline passes first");
    SetDeadline(inTime ? 30s : 50ms);
    DeferringHost deferring;
    ASSERT_EQ(deferring.host.Show(), S_OK);
    if (inTime) {
      ASSERT_TRUE(deferring.WaitUntilDeferred());
      // The dialog waits for the deferral: nothing is asked of the task yet.
      EXPECT_EQ(sim::Calls().size(), 0u);
      deferring.Answer();
    }
    ASSERT_TRUE(sim::WaitIdle());
    auto requests = sim::CallsOf("PrintTaskRequested");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].hr, S_OK);
    if (inTime) {
      EXPECT_EQ(requests[0].detail, "");
      EXPECT_TRUE(sim::HasTask());
      EXPECT_TRUE(sim::HasSource());
      EXPECT_EQ(Status(deferring.host.operation.Get()), Started);
    } else {
      EXPECT_EQ(requests[0].detail, "ignored: not answered by its deadline");
      // No task, no source request, no dialog: the operation says nothing was shown.
      EXPECT_FALSE(sim::HasTask());
      EXPECT_TRUE(sim::CallsOf("SourceRequested").empty());
      EXPECT_TRUE(sim::DialogEnded());
      EXPECT_EQ(Status(deferring.host.operation.Get()), Completed);
      boolean shown = 1;
      EXPECT_EQ(deferring.host.operation->GetResults(&shown), S_OK);
      EXPECT_EQ(shown, 0);
      // Answering now changes nothing: the task created is never asked for its source
      // and its completion handler is let go at once.
      deferring.Answer();
      ASSERT_TRUE(sim::WaitIdle());
      EXPECT_FALSE(sim::HasTask());
      EXPECT_TRUE(sim::CallsOf("SourceRequested").empty());
      std::lock_guard guard(deferring.host.seen.lock);
      EXPECT_EQ(deferring.host.seen.sourceRequests, 0);
    }
    deferring.host.Close();
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

TEST_F(PrintRequest, AHandlerThatReturnsAfterTheDeadlineHasItsTaskIgnored) {
  // A deadline of no length: every handler returns after it.
  SetDeadline(0ms);
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_TRUE(host.Task());  // the handler did create one
  EXPECT_FALSE(sim::HasTask());
  EXPECT_EQ(sim::CallsOf("PrintTaskRequested")[0].detail, "ignored: not answered by its deadline");
  EXPECT_TRUE(sim::DialogEnded());
  EXPECT_EQ(Status(host.operation.Get()), Completed);
  // The dialog is over: what the user would do is refused, and the task never completes.
  sim::CompleteTask(PrintTaskCompletion_Submitted);
  sim::Print();
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(sim::CallsOf("Refused:CompleteTask").size(), 1u);
  EXPECT_EQ(sim::CallsOf("Refused:Print").size(), 1u);
  {
    std::lock_guard guard(host.seen.lock);
    EXPECT_TRUE(host.seen.completions.empty());
  }
  host.Close();
}

HRESULT ShowFor(HWND window, ComPtr<IAsyncOperation<bool>>& operation) {
  auto interop = Factory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
  return interop->ShowPrintUIForWindowAsync(window, __uuidof(IAsyncOperation<bool>),
                                            reinterpret_cast<void**>(operation.ReleaseAndGetAddressOf()));
}

TEST_F(PrintRequest, AShowWhileTheWindowsDialogIsUpOrOffItsThreadIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    HRESULT whileOpen, otherThread;
  } cases[] = {{"the model's defaults", E_ILLEGAL_METHOD_CALL, RPC_E_WRONG_THREAD},
               {"refusals the test chose", E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = sim::GetPrinterModel();
    model.showWhileOpenRefusal = c.whileOpen;
    model.showOnOtherThreadRefusal = c.otherThread;
    sim::SetPrinterModel(model);
    TestHost host;
    ASSERT_EQ(host.Show(), S_OK);
    ASSERT_TRUE(sim::WaitIdle());

    ComPtr<IAsyncOperation<bool>> second;
    EXPECT_EQ(ShowFor(host.window, second), c.whileOpen);
    EXPECT_FALSE(second);
    HRESULT offThread = S_OK;
    ComPtr<IAsyncOperation<bool>> third;
    std::thread other([&] { offThread = ShowFor(host.window, third); });
    other.join();
    EXPECT_EQ(offThread, c.otherThread);
    EXPECT_FALSE(third);
    ASSERT_TRUE(sim::WaitIdle());

    // The dialog on show goes on as it was: one request, its task, its operation.
    EXPECT_FALSE(sim::DialogEnded());
    EXPECT_EQ(sim::DialogWindow(), host.window);
    EXPECT_EQ(Status(host.operation.Get()), Started);
    EXPECT_EQ(sim::CallsOf("PrintTaskRequested").size(), 1u);
    EXPECT_TRUE(sim::CallsOf("Refused:Close").empty());
    sim::Print();
    ASSERT_TRUE(sim::WaitIdle());
    {
      std::lock_guard guard(host.seen.lock);
      EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{PrintTaskCompletion_Submitted});
    }
    // Its dialog over, the window may show one again.
    ComPtr<IAsyncOperation<bool>> again;
    EXPECT_EQ(ShowFor(host.window, again), S_OK);
    ASSERT_TRUE(again);
    ASSERT_TRUE(sim::WaitIdle());
    EXPECT_FALSE(sim::DialogEnded());
    sim::Cancel();
    ASSERT_TRUE(sim::WaitIdle());
    host.Close();
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

}  // namespace
}  // namespace printing_test
