#include "dialog/task_presets.h"

#include <algorithm>
#include <cmath>

#include "base/activation_factory.h"
#include "base/failure.h"
#include "base/wide_text.h"
#include "dialog/host_presets.h"
#include "platform/com/comptr.h"

using ABI::Windows::Foundation::Collections::IVector;
using ABI::Windows::Graphics::Printing::IPrintPageRange;
using ABI::Windows::Graphics::Printing::IPrintPageRangeFactory;
using ABI::Windows::Graphics::Printing::IPrintPageRangeOptions;
using ABI::Windows::Graphics::Printing::IPrintTaskOptions2;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreProperties;
using ABI::Windows::Graphics::Printing::IStandardPrintTaskOptionsStatic;
using ABI::Windows::Graphics::Printing::IStandardPrintTaskOptionsStatic3;
using ABI::Windows::Graphics::Printing::PrintMediaSize;
using ABI::Windows::Graphics::Printing::PrintMediaSize_IsoA3;
using ABI::Windows::Graphics::Printing::PrintMediaSize_IsoA4;
using ABI::Windows::Graphics::Printing::PrintMediaSize_IsoA5;
using ABI::Windows::Graphics::Printing::PrintMediaSize_NorthAmericaLegal;
using ABI::Windows::Graphics::Printing::PrintMediaSize_NorthAmericaLetter;
using ABI::Windows::Graphics::Printing::PrintOrientation;
using ABI::Windows::Graphics::Printing::PrintOrientation_Default;
using ABI::Windows::Graphics::Printing::PrintOrientation_Landscape;
using ABI::Windows::Graphics::Printing::PrintOrientation_Portrait;
using ABI::Windows::Graphics::Printing::PrintPageRange;

namespace {

struct StandardPaper {
  double shortSide;
  double longSide;
  PrintMediaSize size;
};

constexpr StandardPaper kStandardPapers[] = {
    {210.0, 297.0, PrintMediaSize_IsoA4},
    {297.0, 420.0, PrintMediaSize_IsoA3},
    {148.0, 210.0, PrintMediaSize_IsoA5},
    {215.9, 279.4, PrintMediaSize_NorthAmericaLetter},
    {215.9, 355.6, PrintMediaSize_NorthAmericaLegal},
};

PrintOrientation OrientationFromHost(int32_t orientation) {
  if (orientation < 0) return PrintOrientation_Default;
  return orientation == 0 ? PrintOrientation_Portrait : PrintOrientation_Landscape;
}

// Appends id unless the list holds it already.
void AppendIfMissing(IVector<HSTRING>* list, HSTRING id) {
  UINT32 index = 0;
  boolean found = false;
  ThrowIfFailed(list->IndexOf(id, &index, &found));
  if (!found) ThrowIfFailed(list->Append(id));
}

}  // namespace

void ApplyTaskPresets(IPrintTaskOptionsCore* taskOptions, const HostPresets& presets) {
  qp::ComPtr<IPrintTaskOptionsCoreProperties> properties;
  ThrowIfFailed(taskOptions->QueryInterface(IID_PPV_ARGS(&properties)));
  ThrowIfFailed(properties->put_Orientation(OrientationFromHost(presets.orientation)));

  const uint32_t copies = static_cast<uint32_t>(presets.copies);
  properties->put_NumberOfCopies(copies > 1 ? copies : 1);

  // The paper's orientation plays no part; every row is tried.
  const double shortSide = std::min(presets.paperWidthMm, presets.paperHeightMm);
  const double longSide = std::max(presets.paperWidthMm, presets.paperHeightMm);
  for (const StandardPaper& paper : kStandardPapers) {
    if (std::fabs(shortSide - paper.shortSide) < 1.0 && std::fabs(longSide - paper.longSide) < 1.0)
      properties->put_MediaSize(paper.size);
  }

  qp::ComPtr<IPrintTaskOptions2> options2;
  qp::ComPtr<IPrintPageRangeOptions> rangeOptions;
  if (SUCCEEDED(taskOptions->QueryInterface(IID_PPV_ARGS(&options2))) &&
      SUCCEEDED(options2->get_PageRangeOptions(&rangeOptions)) && rangeOptions) {
    rangeOptions->put_AllowAllPages(true);
    rangeOptions->put_AllowCurrentPage(false);
    rangeOptions->put_AllowCustomSetOfPages(true);
  }

  SetCustomPageRanges(taskOptions, presets.selectedPages.data(), static_cast<uint32_t>(presets.selectedPages.size()));
}

void SetCustomPageRanges(IPrintTaskOptionsCore* taskOptions, const uint32_t* pages, uint32_t count) {
  qp::ComPtr<IPrintTaskOptions2> options2;
  if (FAILED(taskOptions->QueryInterface(IID_PPV_ARGS(&options2)))) return;
  qp::ComPtr<IVector<PrintPageRange*>> ranges;
  if (FAILED(options2->get_CustomPageRanges(&ranges)) || !ranges) return;
  ThrowIfFailed(ranges->Clear());
  if (!pages || count == 0) return;

  qp::ComPtr<IPrintPageRangeFactory> factory =
      GetActivationFactory<IPrintPageRangeFactory>(RuntimeClass_Windows_Graphics_Printing_PrintPageRange);

  // Runs of consecutive numbers in the host's order; nothing is sorted or merged.
  uint32_t first = pages[0];
  uint32_t last = pages[0];
  for (uint32_t i = 1; i <= count; ++i) {
    if (i < count && pages[i] == last + 1u) {
      last = pages[i];
      continue;
    }
    if (first == 0 || last < first) throw Failure{E_INVALIDARG};
    qp::ComPtr<IPrintPageRange> range;
    ThrowIfFailed(factory->Create(static_cast<INT32>(first), static_cast<INT32>(last), &range));
    ThrowIfFailed(ranges->Append(range.Get()));
    if (i < count) first = last = pages[i];
  }
}

void AddStandardDisplayedOptions(IVector<HSTRING>* displayedOptions) {
  qp::ComPtr<IStandardPrintTaskOptionsStatic> standard = GetActivationFactory<IStandardPrintTaskOptionsStatic>(
      RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions);

  HStringOwner mediaSize, duplex, copies;
  ThrowIfFailed(standard->get_MediaSize(mediaSize.Put()));
  ThrowIfFailed(standard->get_Duplex(duplex.Put()));
  ThrowIfFailed(standard->get_Copies(copies.Put()));
  AppendIfMissing(displayedOptions, mediaSize.Get());
  AppendIfMissing(displayedOptions, duplex.Get());
  AppendIfMissing(displayedOptions, copies.Get());

  HStringOwner orientation;
  ThrowIfFailed(standard->get_Orientation(orientation.Put()));
  AppendIfMissing(displayedOptions, orientation.Get());

  // Custom page ranges exist only where the platform offers the third static interface.
  qp::ComPtr<IStandardPrintTaskOptionsStatic3> standard3;
  if (SUCCEEDED(standard.As(&standard3))) {
    HStringOwner customRanges;
    ThrowIfFailed(standard3->get_CustomPageRanges(customRanges.Put()));
    AppendIfMissing(displayedOptions, customRanges.Get());
  }
}
