// Stand-in internal: the printer the print system talks to, as a test or tool sets it
// through the control surface: its papers, their imageable area, which optional
// interfaces the system offers, and when the print-task request arrives.
#pragma once

#include <vector>

#include "platform/printing/winrt_types.h"

namespace qp::printing {

struct PaperSize {
  PrintMediaSize mediaSize;
  double widthMm;  // portrait: the short side
  double heightMm;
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
  // The unprintable margin on each side.
  double imageableInsetInches = 0.25;
  UINT32 dpi = 600;
  // Whether print task options answer IPrintTaskOptions2 (page ranges).
  bool hasTaskOptions2 = true;
  // Whether StandardPrintTaskOptions answers IStandardPrintTaskOptionsStatic3.
  bool hasStandardOptionsStatic3 = true;
  // The print-task request is raised (on a dialog thread) before
  // ShowPrintUIForWindowAsync returns, while the caller waits.
  bool taskRequestedBeforeShowReturns = false;
  // The preview size the dialog first asks for, in DIPs (0 x 0: the page's own size).
  float initialPreviewWidth = 0;
  float initialPreviewHeight = 0;
};

PrinterModel CurrentPrinterModel();
void SetPrinterModel(const PrinterModel& model);

// The page of that paper and orientation in DIPs; landscape swaps the sides.
PrintPageDescription DescribePage(const PrinterModel& model, PrintMediaSize mediaSize, PrintOrientation orientation);

}  // namespace qp::printing
