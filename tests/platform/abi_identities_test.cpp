// The interface identifiers the product asks for or implements are Windows' own: each
// declaration's __uuidof against the value published for it, written out as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/com/runtime_class.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/dxgi.h"
#include "platform/graphics/wincodec.h"
#include "platform/printing/printing.h"

namespace {

namespace wf = ABI::Windows::Foundation;
namespace wfc = ABI::Windows::Foundation::Collections;
namespace wgp = ABI::Windows::Graphics::Printing;
namespace wgpo = ABI::Windows::Graphics::Printing::OptionDetails;

std::string Text(const GUID& g) {
  char text[37];
  std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

struct Identity {
  const char* name;
  const GUID& iid;
  const char* expected;
};

#define QP_IDENTITY(T, text) Identity{#T, __uuidof(T), text}

// Parameterized instances whose names hold a comma.
using PrintTaskRequestedHandler = wf::ITypedEventHandler<wgp::PrintManager*, wgp::PrintTaskRequestedEventArgs*>;
using PrintTaskCompletedHandler = wf::ITypedEventHandler<wgp::PrintTask*, wgp::PrintTaskCompletedEventArgs*>;
using PrintTaskEventHandler = wf::ITypedEventHandler<wgp::PrintTask*, IInspectable*>;
using OptionChangedHandler =
    wf::ITypedEventHandler<wgpo::PrintTaskOptionDetails*, wgpo::PrintTaskOptionChangedEventArgs*>;
using BeginValidationHandler = wf::ITypedEventHandler<wgpo::PrintTaskOptionDetails*, IInspectable*>;
using OptionMapView = wfc::IMapView<HSTRING, wgpo::IPrintOptionDetails*>;
using OptionPair = wfc::IKeyValuePair<HSTRING, wgpo::IPrintOptionDetails*>;

TEST(AbiIdentities, EveryInterfaceCarriesWindowsIid) {
  const Identity table[] = {
      // COM and Windows Runtime basics.
      QP_IDENTITY(IUnknown, "00000000-0000-0000-c000-000000000046"),
      QP_IDENTITY(IInspectable, "af86e2e0-b12d-4c6a-9c5a-d7aa65101e90"),
      QP_IDENTITY(IMarshal, "00000003-0000-0000-c000-000000000046"),
      QP_IDENTITY(IAgileObject, "94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90"),
      QP_IDENTITY(IWeakReference, "00000037-0000-0000-c000-000000000046"),
      QP_IDENTITY(IWeakReferenceSource, "00000038-0000-0000-c000-000000000046"),
      QP_IDENTITY(IAsyncInfo, "00000036-0000-0000-c000-000000000046"),
      // Windows.Graphics.Printing.
      QP_IDENTITY(wgp::IPrintManager, "ff2a9694-8c99-44fd-ae4a-19d9aa9a0f0a"),
      QP_IDENTITY(wgp::IPrintTask, "61d80247-6cf6-4fad-84e2-a5e82e2d4ceb"),
      QP_IDENTITY(wgp::IPrintTaskRequest, "6ff61e2e-2722-4240-a67c-f364849a17f3"),
      QP_IDENTITY(wgp::IPrintTaskRequestedDeferral, "cfefb3f0-ce3e-42c7-9496-64800c622c44"),
      QP_IDENTITY(wgp::IPrintTaskRequestedEventArgs, "d0aff924-a31b-454c-a7b6-5d0cc522fc16"),
      QP_IDENTITY(wgp::IPrintTaskSourceRequestedArgs, "f9f067be-f456-41f0-9c98-5ce73e851410"),
      QP_IDENTITY(wgp::IPrintTaskSourceRequestedDeferral, "4a1560d1-6992-4d9d-8555-4ca4563fb166"),
      QP_IDENTITY(wgp::IPrintTaskSourceRequestedHandler, "6c109fa8-5cb6-4b3a-8663-f39cb02dc9b4"),
      QP_IDENTITY(wgp::IPrintTaskCompletedEventArgs, "5bcd34af-24e9-4c10-8d07-14c346ba3fce"),
      QP_IDENTITY(wgp::IPrintDocumentSource, "dedc0c30-f1eb-47df-aae6-ed5427511f01"),
      QP_IDENTITY(wgp::IPrintTaskOptionsCore, "1bdbb474-4ed1-41eb-be3c-72d18ed67337"),
      QP_IDENTITY(wgp::IPrintTaskOptionsCoreProperties, "c1b71832-9e93-4e55-814b-3326a59efce1"),
      QP_IDENTITY(wgp::IPrintTaskOptionsCoreUIConfiguration, "62e69e23-9a1e-4336-b74f-3cc7f4cff709"),
      QP_IDENTITY(wgp::IPrintTaskOptions2, "eb9b1606-9a36-4b59-8617-b217849262e1"),
      QP_IDENTITY(wgp::IPrintPageRange, "f8a06c54-6e7c-51c5-57fd-0660c2d71513"),
      QP_IDENTITY(wgp::IPrintPageRangeFactory, "408fd45f-e047-5f85-7129-fb085a4fad14"),
      QP_IDENTITY(wgp::IPrintPageRangeOptions, "ce6db728-1357-46b2-a923-79f995f448fc"),
      QP_IDENTITY(wgp::IStandardPrintTaskOptionsStatic, "b4483d26-0dd0-4cd4-baff-930fc7d6a574"),
      QP_IDENTITY(wgp::IStandardPrintTaskOptionsStatic3, "bbf68e86-3858-41b3-a799-55dd9888d475"),
      // Windows.Graphics.Printing.OptionDetails.
      QP_IDENTITY(wgpo::IPrintOptionDetails, "390686cf-d682-495f-adfe-d7333f5c1808"),
      QP_IDENTITY(wgpo::IPrintCustomOptionDetails, "e32bde1c-28af-4b90-95da-a3acf320b929"),
      QP_IDENTITY(wgpo::IPrintCustomItemListOptionDetails, "a5fafd88-58f2-4ebd-b90f-51e4f2944c5d"),
      QP_IDENTITY(wgpo::IPrintCustomTextOptionDetails, "2ad171f8-c8bd-4905-9192-0d75136e8b31"),
      QP_IDENTITY(wgpo::IPrintTaskOptionChangedEventArgs, "65197d05-a5ee-4307-9407-9acad147679c"),
      QP_IDENTITY(wgpo::IPrintTaskOptionDetails, "f5720af1-a89e-42a6-81af-f8e010b38a68"),
      QP_IDENTITY(wgpo::IPrintTaskOptionDetailsStatic, "135da193-0961-4b6e-8766-f13b7fbccd58"),
      // Windows.Foundation.
      QP_IDENTITY(wf::IPropertyValue, "4bd682dd-7554-40e9-9a9b-82654ede7e62"),
      QP_IDENTITY(wf::IPropertyValueStatics, "629bdbc8-d932-4ff4-96b9-8d96c5c1e858"),
      // Parameterized instances.
      QP_IDENTITY(wfc::IVector<HSTRING>, "98b9acc1-4b56-532e-ac73-03d5291cca90"),
      QP_IDENTITY(wfc::IVectorView<HSTRING>, "2f13c006-a03a-5f69-b090-75a43e33423e"),
      QP_IDENTITY(wfc::IIterable<HSTRING>, "e2fcc7c1-3bfc-5a0b-b2b0-72e769d1cb7e"),
      QP_IDENTITY(wfc::IIterator<HSTRING>, "8c304ebb-6615-50a4-8829-879ecd443236"),
      QP_IDENTITY(wfc::IVector<wgp::PrintPageRange*>, "1d314a18-2a16-542f-a986-1b7841b878aa"),
      QP_IDENTITY(wfc::IVectorView<wgp::PrintPageRange*>, "0063b11e-2098-5eff-9652-08a3516c99a6"),
      QP_IDENTITY(wfc::IIterable<wgp::PrintPageRange*>, "ed6ddf38-34cf-5a2f-b9ac-413dffce7f81"),
      QP_IDENTITY(wfc::IIterator<wgp::PrintPageRange*>, "38f75665-fb40-53e2-a916-15ba754a6a9e"),
      QP_IDENTITY(OptionMapView, "79e5168f-702a-5030-bd44-ef23d8887aed"),
      QP_IDENTITY(OptionPair, "f5d9c723-a4b1-5fc8-9f78-0b95b716720b"),
      QP_IDENTITY(wfc::IIterable<OptionPair*>, "6770cf39-094f-59c5-8a5d-e3b5dc64db0f"),
      QP_IDENTITY(wfc::IIterator<OptionPair*>, "7bef6011-58a1-5523-8e2a-309f8cb1bd39"),
      QP_IDENTITY(PrintTaskRequestedHandler, "8a8cb877-70c5-54ce-8b42-d790e2914859"),
      QP_IDENTITY(PrintTaskCompletedHandler, "b0b02549-b9ad-5226-898a-7b563b46640c"),
      QP_IDENTITY(PrintTaskEventHandler, "4cc141d4-c0d9-5220-b1ce-80fff3bd2d44"),
      QP_IDENTITY(OptionChangedHandler, "1b1f456b-8821-592e-b4a7-9b4c3712518e"),
      QP_IDENTITY(BeginValidationHandler, "5c88455c-5b59-557c-8064-5e4f3d59a8ec"),
      QP_IDENTITY(wf::IAsyncOperation<bool>, "cdb5efb3-5788-509d-9be1-71ccb8a3362a"),
      QP_IDENTITY(wf::IAsyncOperationCompletedHandler<bool>, "c1d3d1a2-ae17-5a5f-b5a2-bdcc8844889a"),
      // The global COM interfaces of the print system.
      QP_IDENTITY(IPrintManagerInterop, "c5435a42-8d43-4e7b-a68a-ef311e392087"),
      QP_IDENTITY(IPrintDocumentPageSource, "a96bb1db-172e-4667-82b5-ad97a252318f"),
      QP_IDENTITY(IPrintPreviewPageCollection, "0b31cc62-d7ec-4747-9d6e-f2537d870f2b"),
      QP_IDENTITY(IPrintPreviewDxgiPackageTarget, "1a6dd0ad-1e2a-4e99-a5ba-91f17818290e"),
      QP_IDENTITY(IPrintDocumentPackageTarget, "1b8efec4-3019-4c27-964e-367202156906"),
      // Graphics, as the mingw-w64 headers give them.
      QP_IDENTITY(ID2D1Factory1, "bb12d362-daee-4b9a-aa1d-14ba401cfa1f"),
      QP_IDENTITY(IWICImagingFactory, "ec5ec8a9-c395-4314-9c77-54d7a935ff70"),
      QP_IDENTITY(IDXGIDevice, "54ec77fa-1377-44e6-8c32-88fd5f44c84c"),
      QP_IDENTITY(IDXGISurface, "cafcb56c-6ac3-4889-bf47-9e23bbd260ec"),
  };
  for (const Identity& identity : table) EXPECT_EQ(Text(identity.iid), identity.expected) << identity.name;
}

TEST(AbiIdentities, TargetTypeAndClassIdsAreWindowsOwn) {
  EXPECT_EQ(Text(ID_PREVIEWPACKAGETARGET_DXGI), "1a6dd0ad-1e2a-4e99-a5ba-91f17818290e");
  EXPECT_EQ(Text(CLSID_WICImagingFactory2), "317d06e8-5f24-433d-bdf7-79ce68d8abc2");
  EXPECT_EQ(Text(CLSID_InProcFreeMarshaler), "0000033a-0000-0000-c000-000000000046");
}

}  // namespace
