#include "platform/printing/printer_model.h"

#include <algorithm>
#include <cmath>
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

struct SizeName {
  PrintMediaSize size;
  const char16_t* name;
};
constexpr SizeName kSizeNames[] = {{PrintMediaSize_IsoA0, u"IsoA0"},
                                   {PrintMediaSize_IsoA1, u"IsoA1"},
                                   {PrintMediaSize_IsoA2, u"IsoA2"},
                                   {PrintMediaSize_IsoA3, u"IsoA3"},
                                   {PrintMediaSize_IsoA4, u"IsoA4"},
                                   {PrintMediaSize_IsoA5, u"IsoA5"},
                                   {PrintMediaSize_IsoA10, u"IsoA10"},
                                   {PrintMediaSize_NorthAmericaExecutive, u"NorthAmericaExecutive"},
                                   {PrintMediaSize_NorthAmericaLegal, u"NorthAmericaLegal"},
                                   {PrintMediaSize_NorthAmericaLetter, u"NorthAmericaLetter"}};

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Millimetres(double mm) {
  double rounded = std::round(mm * 10) / 10;
  std::string text = std::to_string(rounded);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return Widen(text);
}

}  // namespace

PrinterModel CurrentPrinterModel() {
  std::lock_guard guard(g_lock);
  return Model();
}

void SetPrinterModel(const PrinterModel& model) {
  std::lock_guard guard(g_lock);
  Model() = model;
}

std::u16string PaperItemId(const PaperSize& paper) {
  for (auto& entry : kSizeNames)
    if (entry.size == paper.mediaSize) return entry.name;
  return Widen(paper.printerName);
}

std::u16string PaperDisplayName(const PaperSize& paper) {
  std::u16string id = PaperItemId(paper);
  if (paper.mediaSize != PrintMediaSize_PrinterCustom) return id;
  return id + u" (" + Millimetres(paper.widthMm) + u" x " + Millimetres(paper.heightMm) + u" mm)";
}

const PaperSize& FindPaper(const PrinterModel& model, PrintMediaSize mediaSize, const std::string& customPaper) {
  auto find = [&](PrintMediaSize size, const std::string& name) -> const PaperSize* {
    for (auto& p : model.papers)
      if (p.mediaSize == size && (size != PrintMediaSize_PrinterCustom || p.printerName == name)) return &p;
    return nullptr;
  };
  const PaperSize* paper = find(mediaSize, customPaper);
  if (!paper) paper = find(model.defaultMediaSize, model.defaultCustomPaper);
  static const PaperSize fallback{PrintMediaSize_IsoA4, 210.0, 297.0};
  return paper ? *paper : fallback;
}

PrintPageDescription DescribePage(const PrinterModel& model, PrintMediaSize mediaSize, PrintOrientation orientation,
                                  const std::string& customPaper) {
  const PaperSize& paper = FindPaper(model, mediaSize, customPaper);
  constexpr double kDipsPerMm = kDipsPerInch / kMmPerInch;
  double width = paper.widthMm * kDipsPerMm;
  double height = paper.heightMm * kDipsPerMm;
  const double inset = model.imageableInsetInches * kDipsPerInch;
  double left = inset, top = inset, right = inset, bottom = inset;
  if (paper.margins) {
    left = paper.margins->left * kDipsPerMm;
    top = paper.margins->top * kDipsPerMm;
    right = paper.margins->right * kDipsPerMm;
    bottom = paper.margins->bottom * kDipsPerMm;
  }
  if (orientation == PrintOrientation_Landscape) {
    // The page lies on the sheet turned a quarter counter-clockwise: its top is the
    // sheet's left edge.
    std::swap(width, height);
    double sheetLeft = left, sheetTop = top, sheetRight = right, sheetBottom = bottom;
    top = sheetLeft;
    left = sheetBottom;
    bottom = sheetRight;
    right = sheetTop;
  }

  PrintPageDescription d{};
  d.PageSize = {static_cast<FLOAT>(width), static_cast<FLOAT>(height)};
  d.ImageableRect = {static_cast<FLOAT>(left), static_cast<FLOAT>(top),
                     static_cast<FLOAT>(std::max(0.0, width - left - right)),
                     static_cast<FLOAT>(std::max(0.0, height - top - bottom))};
  d.DpiX = model.dpi;
  d.DpiY = model.dpi;
  return d;
}

}  // namespace qp::printing
