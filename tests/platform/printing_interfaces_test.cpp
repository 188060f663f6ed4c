#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/printing/print_document_source.h"
#include "tests/support/winrt_namespaces.h"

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

  struct Value {
    const char* name;
    int actual, windows;
  } values[] = {
      {"PrintDuplex_OneSided", PrintDuplex_OneSided, 3},
      {"PrintDuplex_TwoSidedShortEdge", PrintDuplex_TwoSidedShortEdge, 4},
      {"PrintDuplex_TwoSidedLongEdge", PrintDuplex_TwoSidedLongEdge, 5},
      {"PropertyType_Int32", PropertyType_Int32, 4},
      {"PropertyType_UInt32", PropertyType_UInt32, 5},
      {"PropertyType_String", PropertyType_String, 12},
      {"PrintOptionStates_Enabled", PrintOptionStates_Enabled, 1},
      {"PrintOptionType_ItemList", PrintOptionType_ItemList, 3},
      {"AsyncStatus Completed", Completed, 1},
  };
  for (const Value& v : values) EXPECT_EQ(v.actual, v.windows) << v.name;
  EXPECT_EQ(sizeof(PrintOptionStates), 4u);
}

// The vtable slot of a virtual method under the Itanium C++ ABI, which the stand-in is
// built with: a pointer to a virtual member holds 1 + the slot's byte offset.
template <class M>
size_t Slot(M method) {
  static_assert(sizeof(M) == 2 * sizeof(void*));
  uintptr_t raw = 0;
  std::memcpy(&raw, &method, sizeof(raw));
  return (raw - 1) / sizeof(void*);
}

// The layouts the Windows print system calls through: a method in another slot would
// call the wrong one there. Methods the product never calls keep the others in place.
TEST(PrintingInterfaces, MethodsSitInTheirWindowsSlots) {
  using PageRanges = IVector<PrintPageRange*>;
  struct Case {
    const char* method;
    size_t slot, windows;
  } cases[] = {
      {"IPrintManager::add_PrintTaskRequested", Slot(&IPrintManager::add_PrintTaskRequested), 6},
      {"IPrintTask::get_Options", Slot(&IPrintTask::get_Options), 8},
      {"IPrintTask::add_Completed", Slot(&IPrintTask::add_Completed), 15},
      {"IPrintTaskRequest::CreatePrintTask", Slot(&IPrintTaskRequest::CreatePrintTask), 7},
      {"IPrintTaskSourceRequestedArgs::SetSource", Slot(&IPrintTaskSourceRequestedArgs::SetSource), 7},
      {"IPrintTaskSourceRequestedArgs::GetDeferral", Slot(&IPrintTaskSourceRequestedArgs::GetDeferral), 8},
      {"IPrintTaskSourceRequestedHandler::Invoke", Slot(&IPrintTaskSourceRequestedHandler::Invoke), 3},
      {"IPrintTaskOptionsCoreProperties::put_Orientation", Slot(&IPrintTaskOptionsCoreProperties::put_Orientation), 10},
      {"IPrintTaskOptionsCoreProperties::get_Duplex", Slot(&IPrintTaskOptionsCoreProperties::get_Duplex), 17},
      {"IPrintTaskOptionsCoreProperties::put_NumberOfCopies",
       Slot(&IPrintTaskOptionsCoreProperties::put_NumberOfCopies), 28},
      {"IPrintTaskOptions2::get_CustomPageRanges", Slot(&IPrintTaskOptions2::get_CustomPageRanges), 7},
      {"IPrintPageRangeFactory::Create", Slot(&IPrintPageRangeFactory::Create), 6},
      {"IStandardPrintTaskOptionsStatic::get_Orientation", Slot(&IStandardPrintTaskOptionsStatic::get_Orientation), 8},
      {"IStandardPrintTaskOptionsStatic::get_Copies", Slot(&IStandardPrintTaskOptionsStatic::get_Copies), 16},
      {"IPrintOptionDetails::TrySetValue", Slot(&IPrintOptionDetails::TrySetValue), 13},
      {"IPrintTaskOptionDetails::CreateTextOption", Slot(&IPrintTaskOptionDetails::CreateTextOption), 8},
      {"IPrintTaskOptionDetails::remove_BeginValidation", Slot(&IPrintTaskOptionDetails::remove_BeginValidation), 12},
      {"IPrintCustomTextOptionDetails::put_MaxCharacters", Slot(&IPrintCustomTextOptionDetails::put_MaxCharacters), 6},
      {"IPropertyValue::GetString", Slot(&IPropertyValue::GetString), 19},
      {"IPropertyValueStatics::CreateString", Slot(&IPropertyValueStatics::CreateString), 18},
      {"IVector<HSTRING>::InsertAt", Slot(&IVector<HSTRING>::InsertAt), 11},
      {"IVector<PrintPageRange*>::Append", Slot(&PageRanges::Append), 13},
      {"IVector<PrintPageRange*>::Clear", Slot(&PageRanges::Clear), 15},
      {"IVector<HSTRING>::ReplaceAll", Slot(&IVector<HSTRING>::ReplaceAll), 17},
      {"IIterator<HSTRING>::GetMany", Slot(&IIterator<HSTRING>::GetMany), 9},
      {"IMapView::Lookup", Slot(&OptionsMap::Lookup), 6},
      {"IAsyncOperation<bool>::GetResults", Slot(&IAsyncOperation<bool>::GetResults), 8},
      {"IAsyncOperationCompletedHandler<bool>::Invoke", Slot(&IAsyncOperationCompletedHandler<bool>::Invoke), 3},
      {"IPrintManagerInterop::ShowPrintUIForWindowAsync", Slot(&IPrintManagerInterop::ShowPrintUIForWindowAsync), 7},
      {"IPrintDocumentPageSource::MakeDocument", Slot(&IPrintDocumentPageSource::MakeDocument), 4},
      {"IPrintPreviewPageCollection::MakePage", Slot(&IPrintPreviewPageCollection::MakePage), 4},
      {"IPrintPreviewDxgiPackageTarget::InvalidatePreview", Slot(&IPrintPreviewDxgiPackageTarget::InvalidatePreview),
       5},
      {"IWeakReference::Resolve", Slot(&IWeakReference::Resolve), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.windows) << c.method;
}

// The identifiers of the interfaces the product asks for or implements, and of the
// instances of generic interfaces, as Windows has them.
TEST(PrintingInterfaces, IdentifiersAreTheWindowsOnes) {
  struct Case {
    const char* name;
    GUID iid, windows;
  } cases[] = {
      {"IPrintManager",
       __uuidof(IPrintManager),
       {0xff2a9694, 0x8c99, 0x44fd, {0xae, 0x4a, 0x19, 0xd9, 0xaa, 0x9a, 0x0f, 0x0a}}},
      {"IPrintDocumentSource",
       __uuidof(IPrintDocumentSource),
       {0xdedc0c30, 0xf1eb, 0x47df, {0xaa, 0xe6, 0xed, 0x54, 0x27, 0x51, 0x1f, 0x01}}},
      {"IPrintTaskOptionsCore",
       __uuidof(IPrintTaskOptionsCore),
       {0x1bdbb474, 0x4ed1, 0x41eb, {0xbe, 0x3c, 0x72, 0xd1, 0x8e, 0xd6, 0x73, 0x37}}},
      {"IPrintOptionDetails",
       __uuidof(IPrintOptionDetails),
       {0x390686cf, 0xd682, 0x495f, {0xad, 0xfe, 0xd7, 0x33, 0x3f, 0x5c, 0x18, 0x08}}},
      {"IPrintCustomOptionDetails",
       __uuidof(IPrintCustomOptionDetails),
       {0xe32bde1c, 0x28af, 0x4b90, {0x95, 0xda, 0xa3, 0xac, 0xf3, 0x20, 0xb9, 0x29}}},
      {"IPrintPreviewDxgiPackageTarget",
       __uuidof(IPrintPreviewDxgiPackageTarget),
       {0x1a6dd0ad, 0x1e2a, 0x4e99, {0xa5, 0xba, 0x91, 0xf1, 0x78, 0x18, 0x29, 0x0e}}},
      {"PrintTaskSourceRequestedHandler",
       __uuidof(IPrintTaskSourceRequestedHandler),
       {0x6c109fa8, 0x5cb6, 0x4b3a, {0x86, 0x63, 0xf3, 0x9c, 0xb0, 0x2d, 0xc9, 0xb4}}},
      {"IVector<HSTRING>",
       __uuidof(IVector<HSTRING>),
       {0x98b9acc1, 0x4b56, 0x532e, {0xac, 0x73, 0x03, 0xd5, 0x29, 0x1c, 0xca, 0x90}}},
      {"IVector<PrintPageRange*>",
       __uuidof(IVector<PrintPageRange*>),
       {0x1d314a18, 0x2a16, 0x542f, {0xa9, 0x86, 0x1b, 0x78, 0x41, 0xb8, 0x78, 0xaa}}},
      {"IMapView<HSTRING, IPrintOptionDetails*>",
       __uuidof(OptionsMap),
       {0x79e5168f, 0x702a, 0x5030, {0xbd, 0x44, 0xef, 0x23, 0xd8, 0x88, 0x7a, 0xed}}},
      {"TypedEventHandler<PrintManager, PrintTaskRequestedEventArgs>",
       __uuidof(TaskRequestedHandler),
       {0x8a8cb877, 0x70c5, 0x54ce, {0x8b, 0x42, 0xd7, 0x90, 0xe2, 0x91, 0x48, 0x59}}},
      {"TypedEventHandler<PrintTask, PrintTaskCompletedEventArgs>",
       __uuidof(CompletedHandler),
       {0xb0b02549, 0xb9ad, 0x5226, {0x89, 0x8a, 0x7b, 0x56, 0x3b, 0x46, 0x64, 0x0c}}},
      {"TypedEventHandler<PrintTaskOptionDetails, PrintTaskOptionChangedEventArgs>",
       __uuidof(OptionChangedHandler),
       {0x1b1f456b, 0x8821, 0x592e, {0xb4, 0xa7, 0x9b, 0x4c, 0x37, 0x12, 0x51, 0x8e}}},
      {"TypedEventHandler<PrintTaskOptionDetails, Object>",
       __uuidof(ValidationHandler),
       {0x5c88455c, 0x5b59, 0x557c, {0x80, 0x64, 0x5e, 0x4f, 0x3d, 0x59, 0xa8, 0xec}}},
      {"AsyncOperationCompletedHandler<Boolean>",
       __uuidof(IAsyncOperationCompletedHandler<bool>),
       {0xc1d3d1a2, 0xae17, 0x5a5f, {0xb5, 0xa2, 0xbd, 0xcc, 0x88, 0x44, 0x88, 0x9a}}},
      {"IAsyncInfo", __uuidof(IAsyncInfo), {0x00000036, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}}},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.iid == c.windows) << c.name;
}

}  // namespace
