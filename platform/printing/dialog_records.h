// Stand-in internal: what the print dialog holds and delivered, as the control surface
// reads it back (testing/sim/sim.h re-exports these types).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/printing/winrt_types.h"

namespace qp::printing {

// One option of the dialog as the user sees it.
struct OptionInfo {
  std::u16string id;
  PrintOptionType type = PrintOptionType_Unknown;
  bool custom = false;
  std::u16string displayName;  // custom options only
  // The current value as text: the selected item's id, the text, or the number.
  std::u16string value;
  std::vector<std::pair<std::u16string, std::u16string>> items;  // id, display name
  std::u16string errorText;
  PrintOptionStates state = PrintOptionStates_Enabled;
  UINT32 maxCharacters = 0;  // text options; 0 means no limit
};

// The standard options of the print task as they stand.
struct TaskPresets {
  PrintOrientation orientation = PrintOrientation_Default;
  UINT32 copies = 1;
  PrintMediaSize mediaSize = PrintMediaSize_Default;
  PrintDuplex duplex = PrintDuplex_Default;
  bool allowAllPages = true;
  bool allowCurrentPage = true;
  bool allowCustomSetOfPages = true;
  std::vector<std::pair<INT32, INT32>> customPageRanges;
};

// A preview page as the document delivered it to the preview target.
struct PreviewPage {
  UINT32 jobPage = 0;
  uint32_t pixelWidth = 0;
  uint32_t pixelHeight = 0;
  FLOAT dpiX = 0;
  FLOAT dpiY = 0;
  int drawCount = 0;
  // The latest drawing's premultiplied BGRA pixels (pixelWidth * 4 bytes a row);
  // empty when the surface could not be read, or when newer pages were drawn since
  // (the dialog keeps the pixels of its few latest pages only).
  std::vector<uint8_t> bgra;
};

// The print job that MakeDocument wrote into the document package target.
struct PrintJob {
  std::vector<std::pair<double, double>> pageSizesDips;
  std::string outputPath;  // the published file (UTF-8); empty unless submitted
  bool closed = false;     // the print control closed the job and it was published
  bool cancelled = false;  // the target was cancelled: nothing was published
  // A job sent on to a printer (the control surface chose one): which, on which paper,
  // the printer's job number and last state, and why it did not complete.
  std::string printer;
  std::string paper;  // the printer's name for the paper
  int printerJobId = 0;
  std::string printerJobState;
  std::string failure;
};

// One call the dialog made into the host's objects, with its result, in order.
struct DialogCall {
  std::string what;  // "PrintTaskRequested", "SourceRequested", "GetPreviewPageCollection",
                     // "Paginate", "MakePage", "OptionChanged", "BeginValidation",
                     // "MakeDocument", "SendJob", "Completed"
  UINT32 page = 0;   // MakePage, Paginate: the job page
  FLOAT width = 0;   // MakePage: the preview size asked for
  FLOAT height = 0;
  std::u16string optionId;  // OptionChanged: the id raised (empty for a null id)
  HRESULT hr = S_OK;        // the first failure of the handlers called, else S_OK
  std::string detail;       // SendJob: the printer, its job and how it ended; PrintTaskRequested:
                            // "ignored: not answered by its deadline" when it was
};

}  // namespace qp::printing
