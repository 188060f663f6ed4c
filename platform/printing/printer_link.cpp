#include "platform/printing/printer_link.h"

#include <atomic>

namespace qp::printing {
namespace {

std::atomic<PrinterOpener> g_opener{nullptr};

}  // namespace

void RegisterPrinterOpener(PrinterOpener opener) { g_opener = opener; }

OpenedPrinter OpenPrinter(const std::string& name) {
  PrinterOpener opener = g_opener;
  if (!opener) return {std::nullopt, "this build prints to no printers but the job folder"};
  return opener(name);
}

}  // namespace qp::printing
