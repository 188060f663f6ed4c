#include "platform/printing/print_dialog.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/printing/dialog_threads.h"
#include "platform/printing/package_targets.h"
#include "platform/printing/print_system.h"
#include "platform/printing/printer_link.h"
#include "platform/printing/standard_option_ids.h"

namespace qp::printing {

Dialog::Dialog(HWND window, ComPtr<PrintManagerObject> manager, ComPtr<UiOperation> operation, PrinterModel model)
    : window_(window),
      model_(std::move(model)),
      operation_(std::move(operation)),
      manager_(std::move(manager)),
      shownWidth_(model_.initialPreviewWidth),
      shownHeight_(model_.initialPreviewHeight) {
  if (!(shownWidth_ > 0 && shownHeight_ > 0)) {
    shownWidth_ = PrinterModel{}.initialPreviewWidth;
    shownHeight_ = PrinterModel{}.initialPreviewHeight;
  }
}

Dialog::~Dialog() = default;

void Dialog::Record(DialogCall call) {
  std::lock_guard guard(recordsLock_);
  calls_.push_back(std::move(call));
}

void Dialog::Refuse(const std::string& action, HRESULT hr) {
  DialogCall call;
  call.what = "Refused:" + action;
  call.hr = hr;
  Record(std::move(call));
}

void Dialog::PostUser(void (Dialog::*step)()) {
  Post(Lane::User, [self = shared_from_this(), step] { (self.get()->*step)(); });
}

// ---- opening: the print-task request and the source request (user lane)

void Dialog::Open(std::function<void()> requestRaised) {
  Post(Lane::User, [self = shared_from_this(), requestRaised = std::move(requestRaised)] {
    self->DoOpen(requestRaised);
  });
}

void Dialog::DoOpen(const std::function<void()>& requestRaised) {
  ComPtr<PrintManagerObject> manager;
  {
    std::lock_guard guard(lock_);
    if (!ended_) manager = manager_;
  }
  bool answered = true;
  if (manager) {
    NoteActivity("raising PrintTaskRequested");
    ComPtr<PrintTaskRequestObject> request =
        Make<PrintTaskRequestObject>(weak_from_this(), model_, RequestDeadline::After(model_.taskRequestDeadline));
    ComPtr<PrintTaskRequestedArgs> args = request ? Make<PrintTaskRequestedArgs>(request) : nullptr;
    DialogCall call;
    call.what = "PrintTaskRequested";
    call.hr = args ? manager->RaiseTaskRequested(args.Get()) : E_OUTOFMEMORY;
    NoteActivity("waiting for the print-task request's deferrals to be completed");
    answered = !request || request->AnsweredInTime([this] {
      std::lock_guard guard(lock_);
      return aborted_ || closeRequested_ || ShuttingDown();
    });
    if (!answered) call.detail = "ignored: not answered by its deadline";
    Record(std::move(call));
  }
  if (!answered) IgnoreRequest();
  if (requestRaised) requestRaised();
  // Without a task the dialog has nothing to show and stays open until the user
  // closes it.
  if (Task() && model_.raisesSourceRequested) DoRequestSource();
}

void Dialog::IgnoreRequest() {
  // The print system forgets the task the application created too late; with no task
  // to show, no dialog appears.
  ComPtr<PrintTaskObject> task;
  {
    std::lock_guard guard(lock_);
    if (ended_) return;
    task = std::move(task_);
  }
  if (task) {
    task->ReleaseHandlers();
    task->Options()->Details()->ReleaseHandlers();
  }
  operation_->Finish(Completed, false, S_OK);
  End();
}

void Dialog::DoRequestSource() {
  ComPtr<PrintTaskObject> task = Task();
  ComPtr<IPrintTaskSourceRequestedHandler> handler = task ? task->SourceHandler() : nullptr;
  if (!handler) return Refuse("SourceRequested", E_ILLEGAL_METHOD_CALL);
  ComPtr<SourceRequestedArgs> args = Make<SourceRequestedArgs>();
  if (!args) return Refuse("SourceRequested", E_OUTOFMEMORY);
  NoteActivity("calling the source-requested handler");
  DialogCall call;
  call.what = "SourceRequested";
  call.hr = handler->Invoke(args.Get());
  handler = nullptr;
  NoteActivity("waiting for the source-requested deferral to be completed");
  bool completed;
  {
    // Only a deferral still open keeps the dialog waiting for the application.
    std::optional<WaitingForApplication> waiting;
    if (args->DeferralOpen()) waiting.emplace();
    completed = args->WaitForDeferral([this] {
      std::lock_guard guard(lock_);
      return aborted_ || closeRequested_ || ShuttingDown();
    });
  }
  Record(std::move(call));
  if (!completed) return;
  {
    std::lock_guard guard(recordsLock_);
    presets_ = task->Options()->Presets();
  }
  ComPtr<IPrintDocumentSource> source = args->Source();
  if (!source) return;
  uint64_t generation;
  {
    std::lock_guard guard(lock_);
    if (ended_) return;
    source_ = source;
    collection_ = nullptr;
    generation = ++sourceGeneration_;
  }
  Post(Lane::Preview, [self = shared_from_this(), generation] { self->DoPreviewOpen(generation); });
}

void Dialog::TaskCreated(ComPtr<PrintTaskObject> task) {
  ComPtr<PrintTaskObject> old;
  std::lock_guard guard(lock_);
  if (ended_) return;
  old = std::exchange(task_, std::move(task));
}

// ---- preview (preview lane)

void Dialog::DoPreviewOpen(uint64_t generation) {
  ComPtr<IPrintDocumentSource> source;
  {
    std::lock_guard guard(lock_);
    if (ended_ || generation != sourceGeneration_) return;
    source = source_;
    if (!previewTarget_) previewTarget_ = Make<PreviewPackageTarget>(weak_from_this());
  }
  DialogCall call;
  call.what = "GetPreviewPageCollection";
  ComPtr<IPrintDocumentPageSource> pageSource;
  ComPtr<IPrintPreviewPageCollection> collection;
  call.hr = source.As(&pageSource);
  if (SUCCEEDED(call.hr)) {
    ComPtr<PreviewPackageTarget> target;
    {
      std::lock_guard guard(lock_);
      target = previewTarget_;
    }
    NoteActivity("calling GetPreviewPageCollection");
    call.hr = target ? pageSource->GetPreviewPageCollection(target.Get(), &collection) : E_OUTOFMEMORY;
    if (SUCCEEDED(call.hr) && !collection) call.hr = E_POINTER;
  }
  Record(std::move(call));
  if (!collection) return;
  {
    std::lock_guard guard(lock_);
    if (ended_ || generation != sourceGeneration_) return;
    collection_ = collection;
  }
  DoPaginateAndShow();
}

void Dialog::DoPaginateAndShow() {
  ComPtr<IPrintPreviewPageCollection> collection;
  ComPtr<IInspectable> options;
  UINT32 page;
  FLOAT width, height;
  {
    std::lock_guard guard(lock_);
    invalidatePending_ = false;
    if (ended_ || !collection_ || !task_) return;
    collection = collection_;
    task_->Options()->QueryInterface(IID_PPV_ARGS(&options));
    page = shownPage_;
    width = shownWidth_;
    height = shownHeight_;
  }
  NoteActivity("calling Paginate");
  DialogCall call;
  call.what = "Paginate";
  call.page = page;
  call.hr = collection->Paginate(page, options.Get());
  Record(std::move(call));
  // After a pagination the choice of page is the document's; the page on display
  // becomes the one it draws.
  DoMakePage(JOB_PAGE_APPLICATION_DEFINED, width, height);
}

void Dialog::DoMakePage(UINT32 jobPage, FLOAT width, FLOAT height) {
  ComPtr<IPrintPreviewPageCollection> collection;
  {
    std::lock_guard guard(lock_);
    if (ended_) return;
    collection = collection_;
  }
  if (!collection) return Refuse("MakePage", E_ILLEGAL_METHOD_CALL);
  {
    // The preview moves to the page asked for; JOB_PAGE_APPLICATION_DEFINED leaves the
    // choice to the document, and the page it draws in answer is the one shown.
    std::lock_guard guard(lock_);
    if (jobPage != JOB_PAGE_APPLICATION_DEFINED) shownPage_ = jobPage;
    answeringThread_ = std::this_thread::get_id();
    answeringPage_ = jobPage;
  }
  NoteActivity("calling MakePage");
  DialogCall call;
  call.what = "MakePage";
  call.page = jobPage;
  call.width = width;
  call.height = height;
  call.hr = collection->MakePage(jobPage, width, height);
  {
    std::lock_guard guard(lock_);
    answeringThread_ = {};
  }
  Record(std::move(call));
}

void Dialog::ShowPage(UINT32 jobPage, FLOAT width, FLOAT height) {
  // Through the user lane, so that it follows what the user did before.
  Post(Lane::User, [self = shared_from_this(), jobPage, width, height]() mutable {
    {
      std::lock_guard guard(self->lock_);
      if (self->ended_) return self->Refuse("ShowPage", E_ILLEGAL_METHOD_CALL);
      // A pane has a size: 0 x 0 keeps the one it has.
      if (width > 0 && height > 0) {
        self->shownWidth_ = width;
        self->shownHeight_ = height;
      } else {
        width = self->shownWidth_;
        height = self->shownHeight_;
      }
    }
    Post(Lane::Preview, [self, jobPage, width, height] { self->DoMakePage(jobPage, width, height); });
  });
}

void Dialog::InvalidatePreview() {
  {
    std::lock_guard guard(lock_);
    if (ended_ || invalidatePending_) return;  // one pending refresh serves every request
    invalidatePending_ = true;
  }
  Post(Lane::Preview, [self = shared_from_this()] { self->DoPaginateAndShow(); });
}

UINT32 Dialog::DisplayedPage() const {
  std::lock_guard guard(lock_);
  return shownPage_;
}

void Dialog::JobPageCountSet(PageCountType type, UINT32 count) {
  std::lock_guard guard(recordsLock_);
  jobPageCount_ = count;
}

bool Dialog::PageDrawn(UINT32 jobPage, FLOAT dpiX, FLOAT dpiY, const PixelCapture& capture) {
  std::shared_ptr<const PagePixels> pixels = capture();
  if (!pixels) return false;
  {
    // Only the answer to the dialog's own request for the document's choice moves the
    // preview; a page the application draws by itself (a redraw of a stale page, say)
    // only goes into the preview's pages.
    std::lock_guard guard(lock_);
    if (answeringThread_ == std::this_thread::get_id() && answeringPage_ == JOB_PAGE_APPLICATION_DEFINED) {
      shownPage_ = jobPage;
      answeringPage_ = jobPage;
    }
  }
  std::lock_guard guard(recordsLock_);
  DrawnPage& drawn = previewPages_[jobPage];
  PreviewPage& page = drawn.page;
  page.jobPage = jobPage;
  page.pixelWidth = pixels->Width();
  page.pixelHeight = pixels->Height();
  page.dpiX = dpiX;
  page.dpiY = dpiY;
  page.drawCount += 1;
  drawn.pixels = std::move(pixels);
  drawn.drawnAt = ++deliveries_;
  // Past the newest few, the oldest capture goes; its page keeps its record.
  size_t kept = 0;
  DrawnPage* oldest = nullptr;
  for (auto& entry : previewPages_) {
    if (!entry.second.pixels) continue;
    ++kept;
    if (!oldest || entry.second.drawnAt < oldest->drawnAt) oldest = &entry.second;
  }
  if (kept > kKeptCaptures) oldest->pixels.reset();
  return true;
}

// ---- options (user lane)

void Dialog::SetOption(const std::u16string& id, const std::u16string& value) {
  Post(Lane::User, [self = shared_from_this(), id, value] { self->DoSetOption(id, value); });
}

void Dialog::DoSetOption(const std::u16string& id, const std::u16string& value) {
  ComPtr<PrintTaskObject> task = Task();
  if (!task || Ended()) return Refuse("SetOption", E_ILLEGAL_METHOD_CALL);
  ComPtr<PrintOption> option = task->Options()->Details()->Find(id);
  if (!option) return Refuse("SetOption", E_BOUNDS);
  if (!option->UserSet(value)) return Refuse("SetOption", E_INVALIDARG);
  DoRaiseOptionChange(id);
  // The paper changed shape: the preview paginates again.
  if (id == kOrientationOptionId || id == kMediaSizeOptionId) InvalidatePreview();
}

void Dialog::RaiseOptionChange(const std::optional<std::u16string>& id) {
  Post(Lane::User, [self = shared_from_this(), id] {
    if (!self->Task() || self->Ended()) return self->Refuse("OptionChanged", E_ILLEGAL_METHOD_CALL);
    self->DoRaiseOptionChange(id);
  });
}

void Dialog::ChangePrinter() {
  Post(Lane::User, [self = shared_from_this()] {
    if (!self->Task() || self->Ended()) return self->Refuse("ChangePrinter", E_ILLEGAL_METHOD_CALL);
    // No single option changed: the event names none.
    self->DoRaiseOptionChange(std::nullopt);
  });
}

void Dialog::DoRaiseOptionChange(const std::optional<std::u16string>& id) {
  ComPtr<PrintTaskObject> task = Task();
  if (!task) return;
  NoteActivity("raising OptionChanged");
  DialogCall call;
  call.what = "OptionChanged";
  call.optionId = id.value_or(u"");
  call.hr = task->Options()->Details()->RaiseOptionChanged(id);
  Record(std::move(call));
}

void Dialog::SetCustomPageRanges(const std::vector<std::pair<INT32, INT32>>& ranges) {
  Post(Lane::User, [self = shared_from_this(), ranges] {
    ComPtr<PrintTaskObject> task = self->Task();
    if (!task || self->Ended()) return self->Refuse("SetCustomPageRanges", E_ILLEGAL_METHOD_CALL);
    task->Options()->Ranges()->Replace(ranges);
    self->DoRaiseOptionChange(std::u16string(kCustomPageRangesOptionId));
  });
}

// ---- printing and the end (user lane)

void Dialog::Print() { PostUser(&Dialog::DoPrint); }

void Dialog::DoPrint() {
  ComPtr<PrintTaskObject> task;
  ComPtr<IPrintDocumentSource> source;
  {
    std::lock_guard guard(lock_);
    if (!ended_) {
      task = task_;
      source = source_;
    }
  }
  if (!task || !source) return Refuse("Print", E_ILLEGAL_METHOD_CALL);

  NoteActivity("raising BeginValidation");
  DialogCall validation;
  validation.what = "BeginValidation";
  validation.hr = task->Options()->Details()->RaiseBeginValidation();
  Record(std::move(validation));

  DialogCall call;
  call.what = "MakeDocument";
  std::shared_ptr<JobRecord> record = NewJobRecord();
  ComPtr<DocumentPackageTarget> target = record ? Make<DocumentPackageTarget>(record) : nullptr;
  ComPtr<IPrintDocumentPageSource> pageSource;
  ComPtr<IInspectable> options;
  task->Options()->QueryInterface(IID_PPV_ARGS(&options));
  if (!target) {
    call.hr = E_OUTOFMEMORY;
  } else {
    {
      std::lock_guard guard(recordsLock_);
      job_ = record;
    }
    call.hr = source.As(&pageSource);
    if (SUCCEEDED(call.hr)) {
      NoteActivity("calling MakeDocument");
      call.hr = pageSource->MakeDocument(options.Get(), target.Get());
    }
  }
  Record(call);

  // From here the document alone holds the target, for as long as it spools; the
  // record says when it lets go.
  const bool handedOver = target != nullptr;
  target.Reset();
  const JobEnd end = SUCCEEDED(call.hr) ? WaitForJobEnd(*record) : JobEnd::Unfinished;
  // A job that the document did not finish is not printed: nothing stays behind.
  if (end != JobEnd::Published && handedOver) CancelJob(*record);
  PrintTaskCompletion completion = end == JobEnd::Published     ? PrintTaskCompletion_Submitted
                                   : end == JobEnd::GivenUp     ? PrintTaskCompletion_Abandoned
                                                                : PrintTaskCompletion_Failed;
  if (completion == PrintTaskCompletion_Submitted && model_.link) completion = SendToPrinter(*task.Get(), *record);
  DoFinishTask(completion, S_OK);
}

Dialog::JobEnd Dialog::WaitForJobEnd(JobRecord& record) {
  // The document may go on spooling after MakeDocument returned, holding the target
  // until it closes its print control. The print is over once the job is closed,
  // cancelled, or let go of unclosed; the user's cancel gives up the spooling job.
  NoteActivity("waiting for the job to be closed");
  for (;;) {
    {
      std::lock_guard guard(record.lock);
      if (record.job.closed) return JobEnd::Published;
      if (record.job.cancelled || record.targetReleased) return JobEnd::Unfinished;
    }
    {
      std::lock_guard guard(lock_);
      if (aborted_ || closeRequested_ || ShuttingDown()) return JobEnd::GivenUp;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

PrintTaskCompletion Dialog::SendToPrinter(PrintTaskObject& task, JobRecord& record) {
  JobTicket ticket;
  {
    std::lock_guard guard(record.lock);
    ticket.documentPath = record.job.outputPath;
  }
  ticket.title = task.Title();
  TaskPresets presets = task.Options()->Presets();
  ticket.copies = presets.copies;
  ticket.duplex = presets.duplex;
  ticket.media = task.Options()->Paper().printerName;

  NoteActivity("sending the job to the printer");
  // Cancel while the printer has the job gives it up (a stuck job would hold the
  // dialog forever otherwise).
  JobOutcome outcome = model_.link->Print(
      ticket,
      [this] {
        std::lock_guard guard(lock_);
        return aborted_ || closeRequested_ || ShuttingDown();
      },
      [](const std::string& doing) { NoteActivity(doing); });

  DialogCall call;
  call.what = "SendJob";
  call.hr = outcome.completion == PrintTaskCompletion_Submitted ? S_OK : E_FAIL;
  call.detail = model_.link->Name() + " job " + std::to_string(outcome.jobId) + " " +
                (outcome.state.empty() ? "not taken" : outcome.state) +
                (outcome.reason.empty() ? "" : ": " + outcome.reason);
  Record(std::move(call));

  // The printer has the document; the file stays only where it was asked for.
  bool keep = KeepSentJobs();
  std::lock_guard guard(record.lock);
  record.job.printer = model_.link->Name();
  record.job.paper = ticket.media;
  record.job.printerJobId = outcome.jobId;
  record.job.printerJobState = outcome.state;
  record.job.failure = outcome.reason;
  if (!keep) {
    std::error_code ignored;
    std::filesystem::remove(record.job.outputPath, ignored);
    record.job.outputPath.clear();
  }
  return outcome.completion;
}

void Dialog::Close() {
  {
    std::lock_guard guard(lock_);
    closeRequested_ = true;
  }
  PostUser(&Dialog::DoClose);
}

void Dialog::DoClose() {
  if (Ended()) return Refuse("Close", E_ILLEGAL_METHOD_CALL);
  if (Task()) return DoFinishTask(PrintTaskCompletion_Canceled, S_OK);
  operation_->Finish(Completed, false, S_OK);
  End();
}

void Dialog::EndUiOperation(AsyncStatus status, HRESULT errorCode) {
  Post(Lane::User, [self = shared_from_this(), status, errorCode] {
    if (self->Ended()) return self->Refuse("EndUiOperation", E_ILLEGAL_METHOD_CALL);
    self->operation_->Finish(status, status == Completed, errorCode);
    if (!self->Task()) self->End();
  });
}

void Dialog::CompleteTask(PrintTaskCompletion completion, HRESULT readFailure) {
  Post(Lane::User, [self = shared_from_this(), completion, readFailure] {
    if (!self->Task() || self->Ended()) return self->Refuse("CompleteTask", E_ILLEGAL_METHOD_CALL);
    self->DoFinishTask(completion, readFailure);
  });
}

void Dialog::DoFinishTask(PrintTaskCompletion completion, HRESULT readFailure) {
  // The dialog's window is gone before the task reports how it ended, as on Windows,
  // where the task completes once the job has spooled.
  operation_->Finish(Completed, true, S_OK);
  ComPtr<PrintTaskObject> task = Task();
  if (task) {
    NoteActivity("raising Completed");
    DialogCall call;
    call.what = "Completed";
    call.page = static_cast<UINT32>(completion);
    call.hr = task->RaiseCompleted(completion, readFailure);
    Record(std::move(call));
  }
  End();
}

void Dialog::RequestSourceAgain() {
  PostUser(&Dialog::DoRequestSource);
}

void Dialog::UiOperationCancelled() {
  Post(Lane::User, [self = shared_from_this()] {
    if (self->Ended()) return;
    if (self->Task()) return self->DoFinishTask(PrintTaskCompletion_Canceled, S_OK);
    self->End();
  });
}

void Dialog::Abort() {
  {
    std::lock_guard guard(lock_);
    aborted_ = true;
  }
  End();
}

void Dialog::End() {
  ComPtr<PrintManagerObject> manager;
  ComPtr<PrintTaskObject> task;  // kept for reading back; it holds nothing of the application's
  ComPtr<IPrintDocumentSource> source;
  ComPtr<IPrintPreviewPageCollection> collection;
  ComPtr<PreviewPackageTarget> previewTarget;
  {
    std::lock_guard guard(lock_);
    if (ended_) return;
    ended_ = true;
    manager = std::move(manager_);
    task = task_;
    source = std::move(source_);
    collection = std::move(collection_);
    previewTarget = std::move(previewTarget_);
  }
  // The dialog is gone: the print system lets go of what the application handed it.
  if (task) {
    task->ReleaseHandlers();
    task->Options()->Details()->ReleaseHandlers();
  }
}

// ---- reading

bool Dialog::Ended() const {
  std::lock_guard guard(lock_);
  return ended_;
}

bool Dialog::Showing() const { return !Ended() && operation_->Status() == Started; }

ComPtr<PrintTaskObject> Dialog::Task() const {
  std::lock_guard guard(lock_);
  return task_;
}

bool Dialog::HasSource() const {
  std::lock_guard guard(lock_);
  return source_ != nullptr;
}

std::vector<DialogCall> Dialog::Calls() const {
  std::lock_guard guard(recordsLock_);
  return calls_;
}

std::vector<PreviewPage> Dialog::PreviewPages(bool withPixels) const {
  std::lock_guard guard(recordsLock_);
  std::vector<PreviewPage> pages;
  for (auto& entry : previewPages_) {
    pages.push_back(entry.second.page);
    if (withPixels && entry.second.pixels) entry.second.pixels->CopyTo(pages.back().bgra);
  }
  return pages;
}

std::optional<PreviewPage> Dialog::PreviewPageOf(UINT32 jobPage) const {
  std::lock_guard guard(recordsLock_);
  auto found = previewPages_.find(jobPage);
  if (found == previewPages_.end()) return std::nullopt;
  PreviewPage page = found->second.page;
  if (found->second.pixels) found->second.pixels->CopyTo(page.bgra);
  return page;
}

std::optional<UINT32> Dialog::JobPageCount() const {
  std::lock_guard guard(recordsLock_);
  return jobPageCount_;
}

std::optional<PrintJob> Dialog::Job() const {
  std::shared_ptr<JobRecord> record;
  {
    std::lock_guard guard(recordsLock_);
    record = job_;
  }
  if (!record) return std::nullopt;
  std::lock_guard guard(record->lock);
  return record->job;
}

std::optional<TaskPresets> Dialog::PresetsAtSource() const {
  std::lock_guard guard(recordsLock_);
  return presets_;
}

}  // namespace qp::printing
