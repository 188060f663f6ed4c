#include "platform/printing/printer_model.h"

#include <algorithm>
#include <mutex>

namespace qp::printing {
namespace {

std::mutex g_lock;
PrinterModel& Model() {
  static PrinterModel model;
  return model;
}

constexpr double kDipsPerInch = 96.0;
constexpr double kMmPerInch = 25.4;

}  // namespace

PrinterModel CurrentPrinterModel() {
  std::lock_guard guard(g_lock);
  return Model();
}

void SetPrinterModel(const PrinterModel& model) {
  std::lock_guard guard(g_lock);
  Model() = model;
}

PrintPageDescription DescribePage(const PrinterModel& model, PrintMediaSize mediaSize, PrintOrientation orientation) {
  const PaperSize* paper = nullptr;
  for (auto& p : model.papers)
    if (p.mediaSize == mediaSize) paper = &p;
  if (!paper)
    for (auto& p : model.papers)
      if (p.mediaSize == model.defaultMediaSize) paper = &p;
  PaperSize fallback{PrintMediaSize_IsoA4, 210.0, 297.0};
  if (!paper) paper = &fallback;

  double width = paper->widthMm / kMmPerInch * kDipsPerInch;
  double height = paper->heightMm / kMmPerInch * kDipsPerInch;
  if (orientation == PrintOrientation_Landscape) std::swap(width, height);
  const double inset = model.imageableInsetInches * kDipsPerInch;

  PrintPageDescription d{};
  d.PageSize = {static_cast<FLOAT>(width), static_cast<FLOAT>(height)};
  d.ImageableRect = {static_cast<FLOAT>(inset), static_cast<FLOAT>(inset),
                     static_cast<FLOAT>(std::max(0.0, width - 2 * inset)),
                     static_cast<FLOAT>(std::max(0.0, height - 2 * inset))};
  d.DpiX = model.dpi;
  d.DpiY = model.dpi;
  return d;
}

}  // namespace qp::printing
