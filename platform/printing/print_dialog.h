// Stand-in internal: the print dialog of one ShowPrintUIForWindowAsync. It behaves as
// the Windows print dialog does, without a window: on its own threads (the lanes of
// dialog_threads.h) it raises the print-task request, asks the task for its source,
// waits for the deferral, pulls preview pages from the source, reports option
// changes, and prints into a document package target. What the user does comes from
// the control surface. Everything it delivered is kept for reading back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/printing/dialog_records.h"
#include "platform/printing/page_pixels.h"
#include "platform/printing/print_task.h"
#include "platform/printing/printer_model.h"
#include "platform/printing/ui_operation.h"

namespace qp::printing {

class PrintManagerObject;
class PreviewPackageTarget;
struct JobRecord;

class Dialog : public std::enable_shared_from_this<Dialog> {
 public:
  Dialog(HWND window, ComPtr<PrintManagerObject> manager, ComPtr<UiOperation> operation, PrinterModel model);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Queues the opening on the user lane; requestRaised runs there once the
  // print-task request has been answered, or ignored for missing its deadline.
  void Open(std::function<void()> requestRaised);

  // What the user does. Each is queued on the user lane and runs in order.
  void ShowPage(UINT32 jobPage, FLOAT width, FLOAT height);
  void SetOption(const std::u16string& id, const std::u16string& value);
  void RaiseOptionChange(const std::optional<std::u16string>& id);
  void ChangePrinter();
  void SetCustomPageRanges(const std::vector<std::pair<INT32, INT32>>& ranges);
  void Print();
  // Cancel once a task exists; before that, closing ends the UI operation with false.
  // A wait for the source-requested deferral is given up at once, as the user can
  // always close the dialog.
  void Close();
  void EndUiOperation(AsyncStatus status, HRESULT errorCode);
  void CompleteTask(PrintTaskCompletion completion, HRESULT readFailure);
  void RequestSourceAgain();
  // Ends the dialog at once, giving up whatever it waits for (a reset of the system).
  void Abort();

  // Calls from the print system's objects.
  void TaskCreated(ComPtr<PrintTaskObject> task);
  void UiOperationCancelled();
  void InvalidatePreview();
  void JobPageCountSet(PageCountType type, UINT32 count);
  // A page the document delivered: capture takes its pixels, null when it cannot; then
  // PageDrawn is false and the record as it was.
  using PixelCapture = std::function<std::shared_ptr<const PagePixels>()>;
  bool PageDrawn(UINT32 jobPage, FLOAT dpiX, FLOAT dpiY, const PixelCapture& capture);

  // Reading back.
  HWND Window() const { return window_; }
  bool Ended() const;
  // Whether the dialog is up for its window: its UI operation has not ended.
  bool Showing() const;
  ComPtr<PrintTaskObject> Task() const;
  bool HasSource() const;
  std::vector<DialogCall> Calls() const;
  // Every page delivered, by job page number, with the pixels still kept when withPixels.
  std::vector<PreviewPage> PreviewPages(bool withPixels) const;
  // One delivered page with its pixels (empty when no longer kept).
  std::optional<PreviewPage> PreviewPageOf(UINT32 jobPage) const;
  std::optional<UINT32> JobPageCount() const;
  // The job page the preview shows: the one the dialog last asked for, or the one the
  // document drew in answer to its JOB_PAGE_APPLICATION_DEFINED request (1 before any).
  // Pages the application draws by itself do not move it.
  UINT32 DisplayedPage() const;
  std::optional<PrintJob> Job() const;
  // The task's standard options as they were when its source request was over.
  std::optional<TaskPresets> PresetsAtSource() const;
  ComPtr<UiOperation> Operation() const { return operation_; }

 private:
  // User lane.
  void DoOpen(const std::function<void()>& requestRaised);
  // The request was not answered by its deadline.
  void IgnoreRequest();
  void DoRequestSource();
  void DoSetOption(const std::u16string& id, const std::u16string& value);
  void DoRaiseOptionChange(const std::optional<std::u16string>& id);
  void DoPrint();
  enum class JobEnd { Published, Unfinished, GivenUp };
  JobEnd WaitForJobEnd(JobRecord& record);
  // Hands the published job to the model's printer and follows it to its end.
  PrintTaskCompletion SendToPrinter(PrintTaskObject& task, JobRecord& record);
  void DoClose();
  void DoFinishTask(PrintTaskCompletion completion, HRESULT readFailure);
  // Preview lane.
  void DoPreviewOpen(uint64_t sourceGeneration);
  void DoPaginateAndShow();
  void DoMakePage(UINT32 jobPage, FLOAT width, FLOAT height);

  void PostUser(void (Dialog::*step)());
  void Record(DialogCall call);
  void Refuse(const std::string& action, HRESULT hr);
  void End();

  const HWND window_;
  const PrinterModel model_;
  const ComPtr<UiOperation> operation_;

  mutable std::mutex lock_;
  bool ended_ = false;
  bool aborted_ = false;
  bool closeRequested_ = false;
  ComPtr<PrintManagerObject> manager_;
  ComPtr<PrintTaskObject> task_;
  ComPtr<IPrintDocumentSource> source_;
  uint64_t sourceGeneration_ = 0;
  ComPtr<IPrintPreviewPageCollection> collection_;
  ComPtr<PreviewPackageTarget> previewTarget_;
  UINT32 shownPage_ = 1;
  // While the preview lane's MakePage call runs: its thread and the page it asked for
  // (JOB_PAGE_APPLICATION_DEFINED until the document drew its choice).
  std::thread::id answeringThread_;
  UINT32 answeringPage_ = 0;
  FLOAT shownWidth_ = 0;
  FLOAT shownHeight_ = 0;
  bool invalidatePending_ = false;

  mutable std::mutex recordsLock_;
  std::vector<DialogCall> calls_;
  // The pages delivered, the pixels of the newest few kept as captured (PreviewPages
  // and PreviewPageOf copy them out); a long preview would otherwise hold every page it
  // ever showed.
  static constexpr size_t kKeptCaptures = 4;
  struct DrawnPage {
    PreviewPage page;  // bgra left empty
    std::shared_ptr<const PagePixels> pixels;
    uint64_t drawnAt = 0;  // when it was last drawn, in delivery order
  };
  std::map<UINT32, DrawnPage> previewPages_;
  uint64_t deliveries_ = 0;
  std::optional<UINT32> jobPageCount_;
  std::shared_ptr<JobRecord> job_;
  std::optional<TaskPresets> presets_;
};

}  // namespace qp::printing
