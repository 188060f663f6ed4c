// The print system component as combase sees it under Wine, in the prefix where it is
// registered: every class the product activates comes from it, each factory answers
// IActivationFactory as Windows asks of one, and the module combase loads is the one
// whose control surface the scenarios use.
#include <windows.h>
#include <activation.h>
#include <roapi.h>

#include <gtest/gtest.h>

#include "base/wide_text.h"
#include "platform/printing/printing.h"

namespace {

using namespace ABI::Windows::Foundation;
using namespace ABI::Windows::Graphics::Printing;
using namespace ABI::Windows::Graphics::Printing::OptionDetails;

// Each test runs in the multithreaded apartment, as the dialog's threads do.
class PrintSystemComponent : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(RoInitialize(RO_INIT_MULTITHREADED))); }
  void TearDown() override { RoUninitialize(); }

  static HRESULT Factory(const char16_t* className, REFIID iid, void** factory) {
    HStringReference name(className);
    return RoGetActivationFactory(name.Get(), iid, factory);
  }
};

TEST_F(PrintSystemComponent, EveryClassTheProductActivatesHasAFactoryThatAnswersIActivationFactory) {
  struct Case {
    const WCHAR* className;
    IID statics;
  } cases[] = {
      {RuntimeClass_Windows_Graphics_Printing_PrintManager, __uuidof(IPrintManagerInterop)},
      {RuntimeClass_Windows_Graphics_Printing_PrintPageRange, __uuidof(IPrintPageRangeFactory)},
      {RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions, __uuidof(IStandardPrintTaskOptionsStatic)},
      {RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails,
       __uuidof(IPrintTaskOptionDetailsStatic)},
      {RuntimeClass_Windows_Foundation_PropertyValue, __uuidof(IPropertyValueStatics)},
  };
  const HMODULE component = GetModuleHandleW(L"qpprintsystem.dll");
  ASSERT_NE(component, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<const void*>(c.className));
    IActivationFactory* factory = nullptr;
    ASSERT_EQ(Factory(AsU16cstr(c.className), __uuidof(IActivationFactory), reinterpret_cast<void**>(&factory)),
              S_OK);
    IInspectable* instance = reinterpret_cast<IInspectable*>(intptr_t(1));
    EXPECT_EQ(factory->ActivateInstance(&instance), E_NOTIMPL);  // every one needs arguments
    EXPECT_EQ(instance, nullptr);
    IUnknown* statics = nullptr;
    EXPECT_EQ(factory->QueryInterface(c.statics, reinterpret_cast<void**>(&statics)), S_OK);
    if (statics) statics->Release();
    // The object is the component's: combase loaded the module the test linked.
    HMODULE owner = nullptr;
    EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   *reinterpret_cast<LPCWSTR*>(factory), &owner));
    EXPECT_EQ(owner, component);
    factory->Release();
  }
}

TEST_F(PrintSystemComponent, AClassItDoesNotHaveIsRefused) {
  using GetFactoryFn = HRESULT(WINAPI*)(HSTRING, IActivationFactory**);
  auto get = reinterpret_cast<GetFactoryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"qpprintsystem.dll"), "DllGetActivationFactory")));
  ASSERT_NE(get, nullptr);
  HStringReference name(u"Windows.Graphics.Printing.PrintTaskOptions");
  IActivationFactory* factory = reinterpret_cast<IActivationFactory*>(intptr_t(1));
  EXPECT_EQ(get(name.Get(), &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(get(name.Get(), nullptr), E_POINTER);
  // Not registered either: combase itself refuses it.
  IUnknown* unknown = nullptr;
  EXPECT_EQ(Factory(u"Windows.Graphics.Printing.PrintTaskOptions", __uuidof(IActivationFactory),
                    reinterpret_cast<void**>(&unknown)),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
