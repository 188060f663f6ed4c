#include <gtest/gtest.h>

#include <vector>

#include "platform/printing/printing.h"

namespace {

// __uuidof is a macro here, so template arguments with a comma go through aliases.
using OptionsMap = IMapView<HSTRING, IPrintOptionDetails*>;
using OptionChangedHandler = ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>;
using ValidationHandler = ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>;
using TaskRequestedHandler = ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>;
using CompletedHandler = ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*>;

// Interface identifiers are how QueryInterface tells interfaces apart: two equal ones
// would make an object answer the wrong interface.
TEST(PrintingInterfaces, IdentifiersAreDistinctAndDocumentedWhereKnown) {
  const std::vector<GUID> iids = {
      __uuidof(IVector<HSTRING>),
      __uuidof(IVector<PrintPageRange*>),
      __uuidof(OptionsMap),
      __uuidof(IAsyncInfo),
      __uuidof(IAsyncOperation<bool>),
      __uuidof(IAsyncOperationCompletedHandler<bool>),
      __uuidof(IPropertyValue),
      __uuidof(IPropertyValueStatics),
      __uuidof(IPrintTaskOptionsCore),
      __uuidof(IPrintTaskOptionsCoreProperties),
      __uuidof(IPrintTaskOptionsCoreUIConfiguration),
      __uuidof(IPrintPageRange),
      __uuidof(IPrintPageRangeFactory),
      __uuidof(IPrintPageRangeOptions),
      __uuidof(IPrintTaskOptions2),
      __uuidof(IStandardPrintTaskOptionsStatic),
      __uuidof(IStandardPrintTaskOptionsStatic3),
      __uuidof(IPrintOptionDetails),
      __uuidof(IPrintCustomOptionDetails),
      __uuidof(IPrintCustomItemListOptionDetails),
      __uuidof(IPrintCustomTextOptionDetails),
      __uuidof(IPrintTaskOptionChangedEventArgs),
      __uuidof(IPrintTaskOptionDetails),
      __uuidof(IPrintTaskOptionDetailsStatic),
      __uuidof(OptionChangedHandler),
      __uuidof(ValidationHandler),
      __uuidof(IPrintDocumentSource),
      __uuidof(IPrintDocumentPageSource),
      __uuidof(IPrintPreviewPageCollection),
      __uuidof(IPrintDocumentPackageTarget),
      __uuidof(IPrintPreviewDxgiPackageTarget),
      __uuidof(IPrintTaskSourceRequestedDeferral),
      __uuidof(IPrintTaskSourceRequestedArgs),
      __uuidof(IPrintTaskSourceRequestedHandler),
      __uuidof(IPrintTaskCompletedEventArgs),
      __uuidof(IPrintTask),
      __uuidof(IPrintTaskRequest),
      __uuidof(IPrintTaskRequestedEventArgs),
      __uuidof(IPrintManager),
      __uuidof(IPrintManagerInterop),
      __uuidof(TaskRequestedHandler),
      __uuidof(CompletedHandler),
      __uuidof(IUnknown),
      __uuidof(IInspectable),
      __uuidof(IWeakReference),
      __uuidof(IWeakReferenceSource),
      __uuidof(IAgileObject),
      __uuidof(IMarshal),
      ID_DOCUMENTPACKAGETARGET_QPPDF,
  };
  for (size_t i = 0; i < iids.size(); ++i)
    for (size_t j = i + 1; j < iids.size(); ++j) EXPECT_FALSE(iids[i] == iids[j]) << "entries " << i << " and " << j;

  const GUID asyncBool{0xCDB5EFB3, 0x5788, 0x509D, {0x9B, 0xE1, 0x71, 0xCC, 0xB8, 0xA3, 0x36, 0x2A}};
  EXPECT_TRUE(__uuidof(IAsyncOperation<bool>) == asyncBool);
  EXPECT_TRUE(__uuidof(IPrintPreviewDxgiPackageTarget) == ID_PREVIEWPACKAGETARGET_DXGI);
}

TEST(PrintingInterfaces, ValuesTheProductPassesAcross) {
  EXPECT_EQ(sizeof(boolean), 1u);
  EXPECT_EQ(PrintOrientation_Portrait, 3);
  EXPECT_EQ(PrintOrientation_Landscape, 5);
  EXPECT_EQ(PrintMediaSize_IsoA4, 12);
  EXPECT_EQ(PrintMediaSize_NorthAmericaLetter, 113);
  EXPECT_EQ(PrintTaskCompletion_Submitted, 3);
  EXPECT_EQ(FinalPageCount, 0);
  EXPECT_EQ(sizeof(PrintPageDescription), 2 * sizeof(float) + 4 * sizeof(float) + 2 * sizeof(UINT32));
  EXPECT_EQ(std::u16string(RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails),
            u"Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails");
}

}  // namespace
