// Stand-in internal: the printer the print system talks to, as a test or tool sets it
// through the control surface: its papers, their imageable area, which optional
// interfaces the system offers, and when the print-task request arrives. A printer
// read from an IPP server (ipp_printer.cpp) is a model like any other, with a link
// that takes its jobs.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/base.h"  // the Windows Runtime errors mingw-w64 lacks
#include "platform/printing/winrt_types.h"

namespace qp::printing {

class PrinterLink;

// What the printer cannot print at each edge of a portrait sheet, in millimetres.
struct PaperMargins {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct PaperSize {
  // PrintMediaSize_PrinterCustom for a paper the WinRT print system has no size for.
  PrintMediaSize mediaSize;
  double widthMm;  // portrait: the short side
  double heightMm;
  // The paper's own margins; none: the model's imageableInsetInches on every edge.
  std::optional<PaperMargins> margins = std::nullopt;
  // The printer's name for the paper (an IPP media keyword); the dialog's item for a
  // custom paper.
  std::string printerName = {};
};

struct PrinterModel {
  std::vector<PaperSize> papers = {
      {PrintMediaSize_IsoA4, 210.0, 297.0},
      {PrintMediaSize_IsoA3, 297.0, 420.0},
      {PrintMediaSize_IsoA5, 148.0, 210.0},
      {PrintMediaSize_NorthAmericaLetter, 215.9, 279.4},
      {PrintMediaSize_NorthAmericaLegal, 215.9, 355.6},
  };
  // The paper of PrintMediaSize_Default and of any size the printer does not have.
  PrintMediaSize defaultMediaSize = PrintMediaSize_IsoA4;
  // With defaultMediaSize PrintMediaSize_PrinterCustom: the printerName of the default paper.
  std::string defaultCustomPaper;
  // The unprintable margin on each side of papers without margins of their own.
  double imageableInsetInches = 0.25;
  UINT32 dpi = 600;
  // The sides the duplex option offers.
  std::vector<PrintDuplex> duplexes = {PrintDuplex_OneSided, PrintDuplex_TwoSidedShortEdge,
                                       PrintDuplex_TwoSidedLongEdge};
  UINT32 maxCopies = 999;
  // Whether print task options answer IPrintTaskOptions2 (page ranges).
  bool hasTaskOptions2 = true;
  // Whether StandardPrintTaskOptions answers IStandardPrintTaskOptionsStatic3.
  bool hasStandardOptionsStatic3 = true;
  // The print-task request is raised (on a dialog thread) before
  // ShowPrintUIForWindowAsync returns, while the caller waits.
  bool taskRequestedBeforeShowReturns = false;
  // How long the application has to answer the print-task request: to return from its
  // handler and complete the request's deferrals, if it took any. A request answered
  // later is ignored: the task it created is never used, no dialog appears and the UI
  // operation completes with false.
  std::chrono::milliseconds taskRequestDeadline{10000};
  // What ShowPrintUIForWindowAsync fails with while the window's print dialog is open
  // (its UI operation has not ended), and when called on a thread other than the
  // window's. Neither replaces the dialog on show.
  HRESULT showWhileOpenRefusal = E_ILLEGAL_METHOD_CALL;
  HRESULT showOnOtherThreadRefusal = RPC_E_WRONG_THREAD;
  // Whether the dialog asks the task for its source (some Windows 10 builds never do;
  // closing the dialog then cancels the task all the same).
  bool raisesSourceRequested = true;
  // The size of the dialog's preview pane in DIPs, which every preview request asks
  // for until the user picks another; a request never asks for 0 x 0 (a model without
  // a size gets the default, a size picked for the stand-in).
  float initialPreviewWidth = 400;
  float initialPreviewHeight = 520;
  // Where printed jobs go once written; null: the job folder is the printer.
  std::shared_ptr<const PrinterLink> link;
};

PrinterModel CurrentPrinterModel();
void SetPrinterModel(const PrinterModel& model);

// The dialog's item id of a paper: the WinRT name of its size, or the printer's name
// for a custom paper.
std::u16string PaperItemId(const PaperSize& paper);
// The dialog's text for a paper: a custom one shows its size.
std::u16string PaperDisplayName(const PaperSize& paper);

// The paper of that size (customPaper names a PrintMediaSize_PrinterCustom one), else
// the printer's default, else A4.
const PaperSize& FindPaper(const PrinterModel& model, PrintMediaSize mediaSize, const std::string& customPaper = {});

// The page of that paper and orientation in DIPs; landscape swaps the sides and turns
// the margins with the sheet.
PrintPageDescription DescribePage(const PrinterModel& model, PrintMediaSize mediaSize, PrintOrientation orientation,
                                  const std::string& customPaper = {});

}  // namespace qp::printing
