// The control surface of the platform stand-in: what a test or a tool does as the print
// dialog's user and as the printer, and how it reads back what the dialog holds. The
// product never includes this header.
//
// User actions are asynchronous, as a person's are: each is queued on the dialog's
// user thread and runs after the actions before it; preview requests run on the
// dialog's preview thread at the same time. Call WaitIdle before reading results.
// Actions that do not fit the dialog's state (printing before there is a source,
// completing a task that does not exist) do nothing but add a "Refused:<action>"
// entry to Calls().
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/fault.h"
#include "platform/printing/apartment_delivery.h"
#include "platform/printing/dialog_records.h"
#include "platform/printing/printer_model.h"

#ifdef _WIN32
#undef CreateWindow  // windows.h's macro; this surface's CreateWindow is its own
#endif

namespace qp::sim {

using ABI::Windows::Graphics::Printing::PrintPageDescription;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion;

using printing::DialogCall;
using printing::OptionInfo;
using printing::PaperSize;
using printing::PreviewPage;
using printing::PrinterModel;
using printing::PrintJob;
using printing::TaskPresets;

// ---- the whole system

// Ends the dialog, drops every print manager and its handlers, disarms all faults, and
// restores the default printer model and job folder. Call between tests.
QP_COMPONENT_API void Reset();

// ---- windows

// Creates a window for which IsWindow is true and GetForWindow gives a print manager.
QP_COMPONENT_API HWND CreateWindow();
// Destroys the window; its print manager lets go of its handlers.
QP_COMPONENT_API void DestroyWindow(HWND window);

// ---- the printer

// The printer model that the next dialog (and its print tasks) will use.
QP_COMPONENT_API PrinterModel GetPrinterModel();
// Sets the printer model: papers, imageable inset, optional interfaces, request timing and
// deadline, and what a show the print system refuses fails with.
QP_COMPONENT_API void SetPrinterModel(const PrinterModel& model);
// The folder (UTF-8) where print jobs are written; made on first use; a fresh one per process by default.
QP_COMPONENT_API void SetJobFolder(const std::string& folder);
// The folder where print jobs are written now.
QP_COMPONENT_API std::string JobFolder();
// Makes a real printer the printer model: name is an ipp:// or ipps:// URI, a print
// destination's name, or "default" for the default destination. Its papers (with their
// own margins), default paper, resolution, sides and copies become the model, and
// printed jobs go on to it; the job's end at the printer is the print's outcome (see
// Job()). Empty on success, else why the printer could not be used (the model stays).
QP_COMPONENT_API std::string UsePrinter(const std::string& name);
// Whether a job sent on to a printer stays in the job folder (default: it is removed
// once the printer has it).
QP_COMPONENT_API void SetKeepSentJobs(bool keep);

// ---- acting as the user (asynchronous; on the dialog on show)

// Moves the preview to job page jobPage (JOB_PAGE_APPLICATION_DEFINED allowed) in a pane of width x
// height DIPs (0 x 0: the pane keeps its size; the model's initialPreviewWidth/Height at first). After
// every pagination the dialog asks for JOB_PAGE_APPLICATION_DEFINED itself.
QP_COMPONENT_API void ShowPage(UINT32 jobPage, FLOAT width, FLOAT height);
// Chooses an item or types a text (cut to MaxCharacters) for the option id, then raises OptionChanged.
QP_COMPONENT_API void SetOptionValue(const std::u16string& id, const std::u16string& value);
// Raises OptionChanged for id without changing anything.
QP_COMPONENT_API void RaiseOptionChange(const std::u16string& id);
// Raises OptionChanged with a null option id.
QP_COMPONENT_API void RaiseNullOptionChange();
// The user picks another printer (one with the model's capabilities): the options keep
// their values and OptionChanged is raised with a null option id, as Windows does.
QP_COMPONENT_API void ChangePrinter();
// Replaces the task's custom page ranges (first, last) and raises OptionChanged for "CustomPageRanges".
QP_COMPONENT_API void SetCustomPageRanges(const std::vector<std::pair<INT32, INT32>>& ranges);
// Presses Print: BeginValidation, MakeDocument into a new job; once the job is closed (also after
// MakeDocument returned) or let go of, the task completes (Submitted or Failed; Abandoned when the
// user cancels while the job spools).
QP_COMPONENT_API void Print();
// Presses Cancel: the task completes as Canceled (before a task exists: as CloseDialog); stops a deferral wait.
QP_COMPONENT_API void Cancel();
// Closes the dialog: before a task exists the UI operation ends Completed with false; after, as Cancel.
QP_COMPONENT_API void CloseDialog();
// Ends the UI operation with status (Completed gives true) and errorCode; without a task the dialog ends too.
QP_COMPONENT_API void EndUiOperation(AsyncStatus status, HRESULT errorCode = S_OK);
// Completes the task with completion (any value, also one outside the enumeration).
QP_COMPONENT_API void CompleteTask(PrintTaskCompletion completion);
// Completes the task with a completion whose get_Completion fails with readFailure.
QP_COMPONENT_API void CompleteTaskUnreadable(HRESULT readFailure);
// Calls the task's source-requested handler again (new arguments; a new source restarts the preview).
QP_COMPONENT_API void RequestSourceAgain();
// Asks the document for a preview page again: the same as ShowPage.
QP_COMPONENT_API void RequestPreviewPage(UINT32 jobPage, FLOAT width, FLOAT height);

// ---- the application's apartment

// How the print system calls the application's objects that are not agile and were
// handed over from a single-threaded apartment (the product's handlers, from the host's
// thread): Direct on the dialog's threads, or Message: as a message to that thread,
// which runs it only while it dispatches its messages (PumpMessages, WaitIdle), as a
// marshalled call does on Windows. The default comes from QP_APARTMENT_DELIVERY
// ("message" or "direct"); Reset restores it. Applies to handlers handed over later.
using printing::ApartmentDelivery;
QP_COMPONENT_API void SetApartmentDelivery(ApartmentDelivery delivery);
QP_COMPONENT_API ApartmentDelivery CurrentApartmentDelivery();
// A delivered call that its thread has not dispatched within limit (20 s by default)
// fails with RPC_E_TIMEOUT and is written to stderr and to DeliveryStalls().
QP_COMPONENT_API void SetDeliveryWatchdog(std::chrono::milliseconds limit);
// Every delivered call the watchdog failed since the process started (Reset keeps them,
// so that a test can tell its own).
QP_COMPONENT_API std::vector<std::string> DeliveryStalls();
// Every call that ran as a message since the last Reset ("PrintTaskRequested",
// "SourceRequested", "OptionChanged", "BeginValidation", "Completed"), with the thread
// that dispatched it.
using printing::DeliveredCall;
QP_COMPONENT_API std::vector<DeliveredCall> DeliveredCalls();
// Dispatches every message waiting for the calling thread, as a host's message loop
// does between two polls.
QP_COMPONENT_API void PumpMessages();

// ---- waiting

// Waits until the dialog's threads have nothing queued or running; on timeout writes
// what is still busy to stderr and returns false. The calling thread dispatches its
// messages meanwhile, as a host waiting for its user does.
QP_COMPONENT_API bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(20));
// As WaitIdle, but a dialog that waits for the application counts as settled too: the
// source-requested handler returned with its deferral not completed (say, because its
// Complete failed), so the dialog waits on it, whatever is queued behind, until the
// deferral completes or the dialog ends.
QP_COMPONENT_API bool WaitSettled(std::chrono::milliseconds timeout = std::chrono::seconds(20));

// ---- reading what the dialog holds (the dialog on show, or the last one)

// Whether a dialog was shown since the last Reset.
QP_COMPONENT_API bool HasDialog();
// Whether that dialog has ended (printed, cancelled, closed or completed).
QP_COMPONENT_API bool DialogEnded();
// The window the dialog was shown for.
QP_COMPONENT_API HWND DialogWindow();
// Whether the dialog has a print task.
QP_COMPONENT_API bool HasTask();
// The title the task was created with.
QP_COMPONENT_API std::u16string TaskTitle();
// Whether the document handed a source to the task.
QP_COMPONENT_API bool HasSource();
// The status of the UI operation (nothing without a dialog).
QP_COMPONENT_API std::optional<AsyncStatus> UiOperationStatus();
// The displayed option ids, in display order.
QP_COMPONENT_API std::vector<std::u16string> DisplayedOptions();
// Every option of the task (standard ones first, then custom ones in creation order).
QP_COMPONENT_API std::vector<OptionInfo> Options();
// One option by id.
QP_COMPONENT_API std::optional<OptionInfo> Option(const std::u16string& id);
// The job page count the document last set on the preview target.
QP_COMPONENT_API std::optional<UINT32> JobPageCount();
// The job page the preview shows (nothing without a dialog): the one the user last asked
// for, or the one the document drew in answer to a JOB_PAGE_APPLICATION_DEFINED request
// (after every pagination). Pages the application draws by itself into the preview's
// pages, such as its redraws of stale pages, do not move it.
QP_COMPONENT_API std::optional<UINT32> DisplayedPage();
// Every preview page delivered, by job page number, with the pixels the dialog keeps.
QP_COMPONENT_API std::vector<PreviewPage> PreviewPages();
// The same without pixels (bgra empty): which pages were drawn and how often, without
// copying any; PreviewPageOf then gives the pixels of a page that changed.
QP_COMPONENT_API std::vector<PreviewPage> PreviewPageRecords();
// One preview page by job page number, with its pixels.
QP_COMPONENT_API std::optional<PreviewPage> PreviewPageOf(UINT32 jobPage);
// The print job of the last Print.
QP_COMPONENT_API std::optional<PrintJob> Job();
// The task's standard options when its source request was over (the presets it received).
QP_COMPONENT_API std::optional<TaskPresets> PresetsAtSource();
// The task's standard options now.
QP_COMPONENT_API std::optional<TaskPresets> CurrentTaskOptions();
// The page description the task gives now.
QP_COMPONENT_API std::optional<PrintPageDescription> PageDescription();
// Every call the dialog made into the application's objects, in order, with results.
QP_COMPONENT_API std::vector<DialogCall> Calls();
// The calls named what, in order.
QP_COMPONENT_API std::vector<DialogCall> CallsOf(const std::string& what);
// Handlers registered now: PrintTaskRequested of the window's manager.
QP_COMPONENT_API size_t TaskRequestedHandlerCount(HWND window);
// Handlers registered now on the task: Completed.
QP_COMPONENT_API size_t CompletedHandlerCount();
// Handlers registered now on the task's option details: OptionChanged.
QP_COMPONENT_API size_t OptionChangedHandlerCount();
// Handlers registered now on the task's option details: BeginValidation.
QP_COMPONENT_API size_t BeginValidationHandlerCount();

// ---- faults (re-exported from platform/com/fault.h)

// Arms a fault: the nth matching call of operation ("Interface::Method") fails with hr, times in a row.
// A query is operation "QueryInterface" with the interface's name as argument ("IPrintTaskOptions2").
using qp::fault::Inject;
// Matching calls of operation so far (only those with argument when it is not empty).
using qp::fault::CallCount;
// Names of every operation called since the last reset, in first-call order.
using qp::fault::OperationsSeen;
// The operation of every call a fault failed, in order.
using qp::fault::FailedCalls;
// Disarms every fault and forgets the counts.
inline void ResetFaults() { qp::fault::Reset(); }

}  // namespace qp::sim
