// Stand-in internal: a printer behind the print system that takes its jobs (an IPP
// printer on Linux, ipp_printer.cpp). The print system knows it only through this
// interface, so that builds without such printers need none of their code.
#pragma once

#include <functional>
#include <string>

#include "platform/printing/printer_model.h"

namespace qp::printing {

// A written job as the printer is asked to print it.
struct JobTicket {
  std::string documentPath;  // the PDF (UTF-8)
  std::u16string title;
  UINT32 copies = 1;
  PrintDuplex duplex = PrintDuplex_Default;
  std::string media;  // the printer's name for the paper; empty: its default
};

// How the printer ended the job.
struct JobOutcome {
  PrintTaskCompletion completion = PrintTaskCompletion_Failed;
  int jobId = 0;       // the printer's job number; 0 when it took no job
  std::string state;   // the job's last state as the printer named it ("completed", ...)
  std::string reason;  // why a job did not complete; empty for a completed one
};

class PrinterLink {
 public:
  virtual ~PrinterLink() = default;
  // The printer as it was named (URI), for records.
  virtual std::string Name() const = 0;
  // Sends the job and follows it to its end; giveUp() true stops the conversion, the
  // sending or the waiting (the job is then abandoned); progress says what it is doing.
  virtual JobOutcome Print(const JobTicket& ticket, const std::function<bool()>& giveUp,
                           const std::function<void(const std::string&)>& progress) const = 0;
};

// A printer model read from the printer named (a URI, a destination name or
// "default"); error says why there is none.
struct OpenedPrinter {
  std::optional<PrinterModel> model;
  std::string error;
};
using PrinterOpener = OpenedPrinter (*)(const std::string& name);

// The build's way to open named printers; without one, opening names the lack.
void RegisterPrinterOpener(PrinterOpener opener);
OpenedPrinter OpenPrinter(const std::string& name);

}  // namespace qp::printing
