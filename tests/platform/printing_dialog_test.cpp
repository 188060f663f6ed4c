// The print dialog's sequence against a small scripted document source and host.
#include <filesystem>
#include <fstream>

#include "tests/platform/printing_test_host.h"

namespace printing_test {
namespace {

namespace sim = qp::sim;

std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (auto& call : sim::Calls()) names.push_back(call.what);
  return names;
}

using PrintDialog = PrintingTest;

// The task ended as failed and its job was abandoned: no output, nothing in the folder.
void ExpectFailedWithNothingPublished(TestHost& host, const std::filesystem::path& folder) {
  {
    std::lock_guard guard(host.seen.lock);
    EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{PrintTaskCompletion_Failed});
  }
  auto job = sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_FALSE(job->closed);
  EXPECT_TRUE(job->outputPath.empty());
  for (auto& entry : std::filesystem::directory_iterator(folder)) ADD_FAILURE() << entry.path();
}

// Presses Print on a host whose document keeps spooling after MakeDocument returns, and
// takes the job's target from the document once MakeDocument has returned; null when
// the document never got a job.
ComPtr<IQpPrintJobTarget> PrintAndTakeSpoolingJob(TestHost& host) {
  sim::Print();
  ComPtr<IQpPrintJobTarget> job;
  for (int i = 0; i < 2000 && !job; ++i) {
    job = host.source->SpoolingJob();
    if (!job) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!job) return nullptr;
  host.source->DropSpoolingJob();
  for (int i = 0; i < 2000 && sim::CallsOf("MakeDocument").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return job;
}

// A long preview keeps every page's record but the pixels of the latest few only, and
// a page shown again has its pixels again. The records come without pixels, one page
// with its own.
TEST_F(PrintDialog, ALongPreviewKeepsThePixelsOfItsLatestPagesOnly) {
  TestHost host(false);
  host.source = qp::Make<TestSource>(8);
  host.Register();
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  for (UINT32 page = 2; page <= 8; ++page) {
    sim::ShowPage(page, 400, 600);
    ASSERT_TRUE(sim::WaitIdle());
  }
  sim::ShowPage(1, 400, 600);
  ASSERT_TRUE(sim::WaitIdle());
  const std::vector<qp::sim::PreviewPage> pages = sim::PreviewPages();
  ASSERT_EQ(pages.size(), 8u);
  std::vector<UINT32> withPixels;
  for (const auto& page : pages) {
    EXPECT_EQ(page.drawCount, page.jobPage == 1 ? 2 : 1);
    EXPECT_EQ(page.pixelWidth, 100u);
    if (!page.bgra.empty()) withPixels.push_back(page.jobPage);
  }
  EXPECT_EQ(withPixels, (std::vector<UINT32>{1, 6, 7, 8}));
  const std::vector<qp::sim::PreviewPage> records = sim::PreviewPageRecords();
  ASSERT_EQ(records.size(), pages.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].jobPage, pages[i].jobPage);
    EXPECT_EQ(records[i].drawCount, pages[i].drawCount);
    EXPECT_EQ(records[i].pixelHeight, 150u);
    EXPECT_TRUE(records[i].bgra.empty());
  }
  for (UINT32 page : {1u, 7u}) {
    const auto drawn = sim::PreviewPageOf(page);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->bgra.size(), 100u * 150u * 4u);
    auto colour = PageColour(page);
    EXPECT_TRUE(std::equal(colour.begin(), colour.end(), drawn->bgra.begin() + 4 * (75 * 100 + 50))) << page;
  }
  ASSERT_TRUE(sim::PreviewPageOf(2));
  EXPECT_TRUE(sim::PreviewPageOf(2)->bgra.empty());
  EXPECT_FALSE(sim::PreviewPageOf(9));
  sim::Cancel();
  ASSERT_TRUE(sim::WaitIdle());
}

TEST_F(PrintDialog, OpenPreviewTwoPagesChangeAnOptionAndPrint) {
  {
    TestHost host;
    host.invalidateOnChange = true;
    ASSERT_EQ(host.Show(), S_OK);
    ASSERT_TRUE(sim::WaitIdle());

    // Opening: the request, the source, then the preview of the first page.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"PrintTaskRequested", "SourceRequested",
                                                     "GetPreviewPageCollection", "Paginate", "MakePage"}));
    for (auto& call : sim::Calls()) EXPECT_EQ(call.hr, S_OK) << call.what;
    EXPECT_EQ(sim::TaskTitle(), u"Quarterly report");
    EXPECT_FALSE(host.source->callbackThreads.Includes(std::this_thread::get_id()));
    EXPECT_EQ(sim::JobPageCount(), 2u);

    // The presets the task received while its source was requested.
    auto presets = sim::PresetsAtSource();
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->orientation, PrintOrientation_Landscape);
    EXPECT_EQ(presets->copies, 2u);
    EXPECT_EQ(presets->mediaSize, PrintMediaSize_IsoA3);
    EXPECT_EQ(sim::DisplayedOptions().front(), u"qpScaleMode");
    EXPECT_EQ(sim::Option(u"qpScaleMode")->value, u"fit");

    // The second page at a size of the user's choice.
    sim::ShowPage(2, 400, 600);
    ASSERT_TRUE(sim::WaitIdle());
    auto makePages = sim::CallsOf("MakePage");
    ASSERT_EQ(makePages.size(), 2u);
    EXPECT_EQ(makePages[1].page, 2u);
    EXPECT_EQ(makePages[1].width, 400);
    auto second = sim::PreviewPageOf(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixelWidth, 100u);
    EXPECT_EQ(second->pixelHeight, 150u);
    EXPECT_EQ(second->dpiX, 24.0f);
    ASSERT_EQ(second->bgra.size(), 100u * 150u * 4u);
    auto colour = PageColour(2);
    EXPECT_TRUE(std::equal(colour.begin(), colour.end(), second->bgra.begin() + 4 * (75 * 100 + 50)));
    EXPECT_EQ(sim::PreviewPageOf(1)->drawCount, 1);

    // An option change: the host sees the id and invalidates, the dialog paginates
    // again and leaves the page to the document, which draws its first page.
    sim::SetOptionValue(u"qpScaleMode", u"actual");
    ASSERT_TRUE(sim::WaitIdle());
    EXPECT_EQ(sim::Option(u"qpScaleMode")->value, u"actual");
    {
      std::lock_guard guard(host.seen.lock);
      EXPECT_EQ(host.seen.changedIds, std::vector<std::u16string>{u"qpScaleMode"});
    }
    EXPECT_EQ(host.source->paginations.load(), 2);
    EXPECT_EQ(sim::CallsOf("MakePage").back().page, JOB_PAGE_APPLICATION_DEFINED);
    EXPECT_EQ(sim::PreviewPageOf(1)->drawCount, 2);
    EXPECT_EQ(sim::PreviewPageOf(2)->drawCount, 1);
    EXPECT_EQ(sim::DisplayedPage(), 1u);

    sim::Print();
    ASSERT_TRUE(sim::WaitIdle());
    auto names = CallNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"BeginValidation", "MakeDocument", "Completed"}));
    {
      std::lock_guard guard(host.seen.lock);
      EXPECT_EQ(host.seen.validations, 1);
      EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{PrintTaskCompletion_Submitted});
    }
    auto job = sim::Job();
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->closed);
    EXPECT_FALSE(job->cancelled);
    ASSERT_EQ(job->pageSizesDips.size(), 2u);
    // A3 landscape: 420 x 297 mm.
    EXPECT_NEAR(job->pageSizesDips[0].first, 420 / 25.4 * 96, 0.01);
    EXPECT_NEAR(job->pageSizesDips[0].second, 297 / 25.4 * 96, 0.01);
    std::ifstream file(job->outputPath);
    std::string firstLine;
    std::getline(file, firstLine);
    EXPECT_EQ(firstLine.rfind("page 1 ", 0), 0u) << firstLine;
    EXPECT_FALSE(std::filesystem::exists(job->outputPath + ".partial"));

    EXPECT_TRUE(sim::DialogEnded());
    EXPECT_EQ(Status(host.operation.Get()), Completed);
    boolean shown = 0;
    EXPECT_EQ(host.operation->GetResults(&shown), S_OK);
    EXPECT_EQ(shown, 1);
    // The dialog is gone: it let go of the handlers and the source it was handed.
    EXPECT_EQ(sim::CompletedHandlerCount(), 0u);
    EXPECT_EQ(sim::OptionChangedHandlerCount(), 0u);
    EXPECT_EQ(host.source->RefCountForTesting(), 1u);
    host.Close();
  }
}

TEST_F(PrintDialog, CancelCompletesTheTaskAsCanceledAndWritesNoJob) {
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  sim::ShowPage(2, 400, 600);
  ASSERT_TRUE(sim::WaitIdle());
  sim::SetOptionValue(u"qpScaleMode", u"actual");
  ASSERT_TRUE(sim::WaitIdle());
  sim::Cancel();
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"PrintTaskRequested", "SourceRequested", "GetPreviewPageCollection",
                                                   "Paginate", "MakePage", "MakePage", "OptionChanged", "Completed"}));
  EXPECT_EQ(sim::CallsOf("MakePage").back().page, 2u);
  EXPECT_EQ(sim::PreviewPageOf(2)->drawCount, 1);
  EXPECT_EQ(sim::CallsOf("Completed").back().page, static_cast<UINT32>(PrintTaskCompletion_Canceled));
  {
    std::lock_guard guard(host.seen.lock);
    EXPECT_EQ(host.seen.changedIds, std::vector<std::u16string>{u"qpScaleMode"});
    EXPECT_EQ(host.seen.validations, 0);
    EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{PrintTaskCompletion_Canceled});
  }
  EXPECT_FALSE(sim::Job());
  EXPECT_TRUE(sim::DialogEnded());
  EXPECT_EQ(Status(host.operation.Get()), Completed);
  boolean shown = 0;
  EXPECT_EQ(host.operation->GetResults(&shown), S_OK);
  EXPECT_EQ(shown, 1);  // a task existed
  EXPECT_TRUE(!std::filesystem::exists(folder_) || std::filesystem::is_empty(folder_));
  EXPECT_EQ(host.source->RefCountForTesting(), 1u);
  host.Close();
}

TEST_F(PrintDialog, FailedOrUnfinishedPrintJobsLeaveNothingThatLooksPrinted) {
  for (bool failPrint : {true, false}) {
    SCOPED_TRACE(failPrint ? "MakeDocument fails" : "the job is never closed");
    TestHost host;
    host.source->failPrint = failPrint;
    host.source->leaveJobOpen = !failPrint;
    ASSERT_EQ(host.Show(), S_OK);
    sim::Print();
    ASSERT_TRUE(sim::WaitIdle());
    ExpectFailedWithNothingPublished(host, folder_);
    host.Close();
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

TEST_F(PrintDialog, AJobStillSpoolingWhenMakeDocumentReturnsEndsAsItsCloseOrTheUsersCancel) {
  // closed later: submitted and published; cancelled by the user while it spools:
  // abandoned, and the control's close reports the spooler's cancel.
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled while spooling" : "closed after MakeDocument returned");
    TestHost host;
    host.source->closeJobLater = true;
    ASSERT_EQ(host.Show(), S_OK);
    ASSERT_TRUE(sim::WaitIdle());
    ComPtr<IQpPrintJobTarget> job = PrintAndTakeSpoolingJob(host);
    ASSERT_TRUE(job);
    // MakeDocument has returned; the task is not over while the job spools.
    ASSERT_EQ(sim::CallsOf("MakeDocument").size(), 1u);
    EXPECT_EQ(sim::CallsOf("MakeDocument")[0].hr, S_OK);
    EXPECT_TRUE(sim::CallsOf("Completed").empty());
    if (cancel) {
      sim::Cancel();
      for (int i = 0; i < 2000 && !sim::DialogEnded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(job->JobClosed(), kPrintJobCancelled);
    } else {
      EXPECT_EQ(job->JobClosed(), S_OK);
    }
    job = nullptr;
    ASSERT_TRUE(sim::WaitIdle());
    {
      std::lock_guard guard(host.seen.lock);
      EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{cancel ? PrintTaskCompletion_Abandoned
                                                                              : PrintTaskCompletion_Submitted});
    }
    auto printed = sim::Job();
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->closed, !cancel);
    EXPECT_EQ(printed->cancelled, cancel);
    EXPECT_EQ(!printed->outputPath.empty() && std::filesystem::exists(printed->outputPath), !cancel);
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
    EXPECT_EQ(files, cancel ? 0u : 1u);
    if (!cancel) std::filesystem::remove(printed->outputPath);
    host.Close();
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

TEST_F(PrintDialog, AJobLetGoUnclosedAfterMakeDocumentReturnedFailsAndLeavesNothing) {
  // The document spools past MakeDocument and then drops the target without closing
  // the job: the print ends at that release, as failed, with nothing published.
  TestHost host;
  host.source->closeJobLater = true;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  ComPtr<IQpPrintJobTarget> job = PrintAndTakeSpoolingJob(host);
  ASSERT_TRUE(job);
  ASSERT_EQ(sim::CallsOf("MakeDocument").size(), 1u);
  EXPECT_TRUE(sim::CallsOf("Completed").empty()) << "the job is still held";
  job = nullptr;  // the last reference to the target
  ASSERT_TRUE(sim::WaitIdle());
  ExpectFailedWithNothingPublished(host, folder_);
  host.Close();
}

TEST_F(PrintDialog, PreviewRequestsAskForThePanesSizeNeverNothing) {
  // A model without a pane size gets the default pane; 0 x 0 from the user keeps the
  // pane as it is; a size the user picks stays for the next pagination.
  auto model = sim::GetPrinterModel();
  const float paneWidth = model.initialPreviewWidth, paneHeight = model.initialPreviewHeight;
  ASSERT_GT(paneWidth, 0);
  ASSERT_GT(paneHeight, 0);
  model.initialPreviewWidth = 0;
  model.initialPreviewHeight = 0;
  sim::SetPrinterModel(model);
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  sim::ShowPage(2, 0, 0);
  sim::ShowPage(2, 300, 440);
  ASSERT_TRUE(sim::WaitIdle());
  ASSERT_EQ(host.source->Invalidate(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  struct Asked {
    UINT32 page;
    FLOAT width, height;
  };
  const Asked expected[] = {{JOB_PAGE_APPLICATION_DEFINED, paneWidth, paneHeight},
                            {2, paneWidth, paneHeight},
                            {2, 300, 440},
                            {JOB_PAGE_APPLICATION_DEFINED, 300, 440}};
  auto makePages = sim::CallsOf("MakePage");
  ASSERT_EQ(makePages.size(), std::size(expected));
  for (size_t i = 0; i < makePages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(makePages[i].page, expected[i].page);
    EXPECT_EQ(makePages[i].width, expected[i].width);
    EXPECT_EQ(makePages[i].height, expected[i].height);
    EXPECT_EQ(makePages[i].hr, S_OK);
  }
  EXPECT_EQ(sim::DisplayedPage(), 1u);  // the document chose its first page
  host.Close();
}

TEST_F(PrintDialog, FaultAtCreatePrintTaskLeavesTheDialogWithoutATask) {
  sim::Inject("IPrintTaskRequest::CreatePrintTask", E_OUTOFMEMORY);
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  auto calls = sim::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "PrintTaskRequested");
  EXPECT_EQ(calls[0].hr, E_OUTOFMEMORY);
  EXPECT_FALSE(sim::HasTask());
  EXPECT_EQ(Status(host.operation.Get()), Started);

  // The user closes the dialog: nothing was printed and the operation says so.
  sim::CloseDialog();
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(Status(host.operation.Get()), Completed);
  boolean result = 1;
  EXPECT_EQ(host.operation->GetResults(&result), S_OK);
  EXPECT_EQ(result, 0);
  host.Close();
}

TEST_F(PrintDialog, UiOperationEndsAsTheControlSurfaceSays) {
  struct Case {
    AsyncStatus status;
    HRESULT code;
    HRESULT resultsHr;
  } cases[] = {{Canceled, S_OK, E_ILLEGAL_METHOD_CALL}, {Error, E_ACCESSDENIED, E_ACCESSDENIED}};
  for (auto& c : cases) {
    TestHost host(/*register_=*/false);
    ASSERT_EQ(host.Show(), S_OK);
    sim::EndUiOperation(c.status, c.code);
    ASSERT_TRUE(sim::WaitIdle());
    ComPtr<IAsyncInfo> info;
    ASSERT_EQ(host.operation.As(&info), S_OK);
    AsyncStatus status = Started;
    HRESULT code = S_FALSE;
    EXPECT_EQ(info->get_Status(&status), S_OK);
    EXPECT_EQ(info->get_ErrorCode(&code), S_OK);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(code, c.code);
    boolean result = 0;
    EXPECT_EQ(host.operation->GetResults(&result), c.resultsHr);
    EXPECT_TRUE(sim::DialogEnded());
  }
}

TEST_F(PrintDialog, TaskCompletesWithAnyValueOrAnUnreadableCompletion) {
  for (auto completion : {PrintTaskCompletion_Abandoned, PrintTaskCompletion_Failed, PrintTaskCompletion(7)}) {
    TestHost host;
    ASSERT_EQ(host.Show(), S_OK);
    sim::CompleteTask(completion);
    ASSERT_TRUE(sim::WaitIdle());
    std::lock_guard guard(host.seen.lock);
    EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{completion});
  }
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  sim::CompleteTaskUnreadable(E_UNEXPECTED);
  ASSERT_TRUE(sim::WaitIdle());
  std::lock_guard guard(host.seen.lock);
  EXPECT_TRUE(host.seen.completions.empty());
  EXPECT_EQ(host.seen.completionReadFailures, std::vector<HRESULT>{E_UNEXPECTED});
}

TEST_F(PrintDialog, TaskRequestCanArriveBeforeShowReturns) {
  for (bool early : {true, false}) {
    auto model = sim::GetPrinterModel();
    model.taskRequestedBeforeShowReturns = early;
    sim::SetPrinterModel(model);
    TestHost host;
    host.holdDeferral = true;  // keeps the dialog from going on past the source request
    ASSERT_EQ(host.Show(), S_OK);
    if (early) {
      // Already there, and not on this thread.
      EXPECT_TRUE(host.Task());
      std::lock_guard guard(host.seen.lock);
      ASSERT_FALSE(host.seen.threads.empty());
      EXPECT_NE(host.seen.threads[0], std::this_thread::get_id());
    }
    host.WaitForHeldDeferral()->Complete();
    ASSERT_TRUE(sim::WaitIdle());
    EXPECT_TRUE(host.Task());
    host.Close();
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

TEST_F(PrintDialog, DeferralHoldsThePreviewBackUntilComplete) {
  TestHost host;
  host.holdDeferral = true;
  ASSERT_EQ(host.Show(), S_OK);
  ComPtr<IPrintTaskSourceRequestedDeferral> deferral = host.WaitForHeldDeferral();
  // The source has been handed over, but the dialog waits for the deferral.
  std::string busy;
  EXPECT_FALSE(sim::WaitIdle(std::chrono::milliseconds(0)));
  // It has nothing to do but wait for the application: settled, not idle.
  EXPECT_TRUE(sim::WaitSettled());
  EXPECT_FALSE(sim::WaitIdle(std::chrono::milliseconds(0)));
  EXPECT_TRUE(sim::CallsOf("GetPreviewPageCollection").empty());
  EXPECT_EQ(deferral->Complete(), S_OK);
  EXPECT_EQ(deferral->Complete(), S_OK);  // a second Complete changes nothing
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(sim::CallsOf("GetPreviewPageCollection").size(), 1u);
  EXPECT_EQ(sim::CallsOf("MakePage").size(), 1u);
  host.Close();
}

TEST_F(PrintDialog, CancelWhileTheDeferralIsOpenEndsTheWait) {
  TestHost host;
  host.holdDeferral = true;
  ASSERT_EQ(host.Show(), S_OK);
  ComPtr<IPrintTaskSourceRequestedDeferral> deferral = host.WaitForHeldDeferral();
  sim::Cancel();
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"PrintTaskRequested", "SourceRequested", "Completed"}));
  {
    std::lock_guard guard(host.seen.lock);
    EXPECT_EQ(host.seen.completions, std::vector<PrintTaskCompletion>{PrintTaskCompletion_Canceled});
  }
  EXPECT_TRUE(sim::DialogEnded());
  EXPECT_FALSE(sim::HasSource());
  // Completing it late changes nothing, and the arguments the deferral kept go with it.
  EXPECT_EQ(deferral->Complete(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_TRUE(sim::CallsOf("GetPreviewPageCollection").empty());
  EXPECT_EQ(host.source->RefCountForTesting(), 1u);
  host.Close();
}

TEST_F(PrintDialog, KeepsCallingTheHostsObjectsAfterItClosedItsSession) {
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  host.Close();

  sim::RequestPreviewPage(1, 0, 0);
  sim::RequestSourceAgain();
  sim::RaiseNullOptionChange();
  ASSERT_TRUE(sim::WaitIdle());
  auto makePages = sim::CallsOf("MakePage");
  ASSERT_EQ(makePages.size(), 2u);
  EXPECT_EQ(makePages[1].hr, E_ABORT);  // the source refuses once closed
  EXPECT_EQ(sim::CallsOf("SourceRequested").size(), 2u);
  {
    std::lock_guard guard(host.seen.lock);
    EXPECT_EQ(host.seen.sourceRequests, 2);
    EXPECT_TRUE(host.seen.changedIds.empty()) << "the host removed its option handler";
  }
  // The print system still holds the source until the dialog is gone.
  EXPECT_GT(host.source->RefCountForTesting(), 1u);
  sim::CloseDialog();
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(host.source->RefCountForTesting(), 1u);
}

TEST_F(PrintDialog, UserInputFollowsTheOptionsRules) {
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  sim::SetOptionValue(u"qpScaleMode", u"custom");         // not one of its items
  sim::SetOptionValue(u"noSuchOption", u"x");              // not an option of the task
  sim::SetOptionValue(u"PageOrientation", u"Portrait");    // a standard option
  sim::RaiseNullOptionChange();
  sim::SetCustomPageRanges({{2, 2}, {1, 1}});
  ASSERT_TRUE(sim::WaitIdle());

  EXPECT_EQ(sim::Option(u"qpScaleMode")->value, u"fit");
  EXPECT_EQ(sim::CallsOf("Refused:SetOption").size(), 2u);
  EXPECT_EQ(sim::CurrentTaskOptions()->orientation, PrintOrientation_Portrait);
  EXPECT_EQ(sim::Option(u"CustomPageRanges")->value, u"2,1");
  {
    std::lock_guard guard(host.seen.lock);
    EXPECT_EQ(host.seen.changedIds,
              (std::vector<std::u16string>{u"PageOrientation", u"<null>", u"CustomPageRanges"}));
  }
  // The paper turned: the preview paginates again.
  EXPECT_EQ(host.source->paginations.load(), 2);
  auto description = sim::PageDescription();
  ASSERT_TRUE(description);
  EXPECT_LT(description->PageSize.Width, description->PageSize.Height);
  host.Close();
}

// Something one thread waits for and another sets.
class Signal {
 public:
  void Set() {
    {
      std::lock_guard guard(lock_);
      set_ = true;
    }
    changed_.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return set_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool set_ = false;
};

TEST_F(PrintDialog, OptionEventsAndPreviewRequestsRunAtTheSameTimeOnDifferentThreads) {
  TestHost host;
  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());

  // Each side waits until the other has started: both finish only when they overlap.
  Signal inMakePage, inOptionChanged;
  std::atomic<bool> makePageSawOption{false}, optionSawMakePage{false};
  std::thread::id makePageThread, optionThread;
  host.source->onMakePage = [&](UINT32 page) {
    if (page != 2) return;
    makePageThread = std::this_thread::get_id();
    inMakePage.Set();
    makePageSawOption = inOptionChanged.WaitFor(std::chrono::seconds(10));
  };
  host.onOptionChanged = [&] {
    optionThread = std::this_thread::get_id();
    inOptionChanged.Set();
    optionSawMakePage = inMakePage.WaitFor(std::chrono::seconds(10));
  };
  sim::ShowPage(2, 400, 600);
  sim::SetOptionValue(u"qpScaleMode", u"actual");
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_TRUE(makePageSawOption.load());
  EXPECT_TRUE(optionSawMakePage.load());
  EXPECT_NE(makePageThread, optionThread);
  EXPECT_NE(makePageThread, std::this_thread::get_id());
  EXPECT_NE(optionThread, std::this_thread::get_id());
  host.source->onMakePage = nullptr;
  host.onOptionChanged = nullptr;
  host.Close();
}

}  // namespace
}  // namespace printing_test
