// Windows.Graphics.Printing.OptionDetails: every option the print dialog knows by id,
// custom item-list and text options, and the events raised when an option changes or
// the options are about to be validated. A custom option comes back as its class's
// default interface, IPrintOptionDetails; its other interfaces are reached by query.
#pragma once

#include "platform/abi/windows.graphics.printing.h"

namespace ABI::Windows::Graphics::Printing::OptionDetails {

class PrintTaskOptionDetails;
class PrintTaskOptionChangedEventArgs;
class PrintCustomItemListOptionDetails;
class PrintCustomTextOptionDetails;

struct IPrintTaskOptionDetails;
struct IPrintTaskOptionChangedEventArgs;

enum PrintOptionType : int {
  PrintOptionType_Unknown = 0,
  PrintOptionType_Number = 1,
  PrintOptionType_Text = 2,
  PrintOptionType_ItemList = 3,
  PrintOptionType_Toggle = 4,
};

enum PrintOptionStates : unsigned int {
  PrintOptionStates_None = 0,
  PrintOptionStates_Enabled = 1,
  PrintOptionStates_Constrained = 2,
};

// One option of the dialog, standard or custom.
struct IPrintOptionDetails : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_OptionId(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OptionType(PrintOptionType* value) = 0;
  // The empty text removes the error.
  virtual HRESULT STDMETHODCALLTYPE put_ErrorText(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_State(PrintOptionStates value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_State(PrintOptionStates* value) = 0;
  // The current value as a property value (a string for item lists and texts).
  virtual HRESULT STDMETHODCALLTYPE get_Value(IInspectable** value) = 0;
  // *succeeded is false, with S_OK, when the option does not take the value (an item
  // list takes only one of its item ids).
  virtual HRESULT STDMETHODCALLTYPE TrySetValue(IInspectable* value, boolean* succeeded) = 0;
};

struct IPrintCustomOptionDetails : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_DisplayName(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
};

struct IPrintCustomItemListOptionDetails : IInspectable {
  // Items appear in the order added.
  virtual HRESULT STDMETHODCALLTYPE AddItem(HSTRING itemId, HSTRING displayName) = 0;
};

struct IPrintCustomTextOptionDetails : IInspectable {
  // The most characters the user can type; 0 means no limit.
  virtual HRESULT STDMETHODCALLTYPE put_MaxCharacters(UINT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MaxCharacters(UINT32* value) = 0;
};

struct IPrintTaskOptionChangedEventArgs : IInspectable {
  // The changed option's id as a string property value, or null when the dialog does
  // not say which option changed.
  virtual HRESULT STDMETHODCALLTYPE get_OptionId(IInspectable** value) = 0;
};

}  // namespace ABI::Windows::Graphics::Printing::OptionDetails

namespace ABI::Windows::Foundation {

template <>
struct ITypedEventHandler<Graphics::Printing::OptionDetails::PrintTaskOptionDetails*,
                          Graphics::Printing::OptionDetails::PrintTaskOptionChangedEventArgs*>
    : ITypedEventHandler_impl<
          Internal::AggregateType<Graphics::Printing::OptionDetails::PrintTaskOptionDetails*,
                                  Graphics::Printing::OptionDetails::IPrintTaskOptionDetails*>,
          Internal::AggregateType<Graphics::Printing::OptionDetails::PrintTaskOptionChangedEventArgs*,
                                  Graphics::Printing::OptionDetails::IPrintTaskOptionChangedEventArgs*>> {};
template <>
struct ITypedEventHandler<Graphics::Printing::OptionDetails::PrintTaskOptionDetails*, IInspectable*>
    : ITypedEventHandler_impl<Internal::AggregateType<Graphics::Printing::OptionDetails::PrintTaskOptionDetails*,
                                                      Graphics::Printing::OptionDetails::IPrintTaskOptionDetails*>,
                              IInspectable*> {};

namespace Collections {
template <>
struct IKeyValuePair<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*>
    : IKeyValuePair_impl<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*> {};
template <>
struct IIterator<IKeyValuePair<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*>*>
    : IIterator_impl<IKeyValuePair<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*>*> {};
template <>
struct IIterable<IKeyValuePair<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*>*>
    : IIterable_impl<IKeyValuePair<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*>*> {};
template <>
struct IMapView<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*>
    : IMapView_impl<HSTRING, Graphics::Printing::OptionDetails::IPrintOptionDetails*> {};
}  // namespace Collections

}  // namespace ABI::Windows::Foundation

namespace ABI::Windows::Graphics::Printing::OptionDetails {

// The option details object of one print task. The print system holds a registered
// handler until it is removed by its token.
struct IPrintTaskOptionDetails : IInspectable {
  // Every option by id: the standard ones and the custom ones created so far.
  virtual HRESULT STDMETHODCALLTYPE
  get_Options(ABI::Windows::Foundation::Collections::IMapView<HSTRING, IPrintOptionDetails*>** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateItemListOption(HSTRING optionId, HSTRING displayName,
                                                         IPrintOptionDetails** itemList) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTextOption(HSTRING optionId, HSTRING displayName,
                                                     IPrintOptionDetails** textOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_OptionChanged(
      ABI::Windows::Foundation::ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>*
          eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_OptionChanged(EventRegistrationToken eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_BeginValidation(
      ABI::Windows::Foundation::ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>* eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BeginValidation(EventRegistrationToken eventCookie) = 0;
};

struct IPrintTaskOptionDetails2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToggleOption(HSTRING optionId, HSTRING displayName,
                                                       IPrintOptionDetails** toggleOption) = 0;
};

// The statics of "Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails".
struct IPrintTaskOptionDetailsStatic : IInspectable {
  // The option details of the task whose options object this is (any of its interfaces).
  virtual HRESULT STDMETHODCALLTYPE
  GetFromPrintTaskOptions(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore* printTaskOptions,
                          IPrintTaskOptionDetails** printTaskOptionDetails) = 0;
};

}  // namespace ABI::Windows::Graphics::Printing::OptionDetails

namespace qp::abi_instances {
namespace wf = ABI::Windows::Foundation;
namespace wgpo = ABI::Windows::Graphics::Printing::OptionDetails;
typedef wf::ITypedEventHandler<wgpo::PrintTaskOptionDetails*, wgpo::PrintTaskOptionChangedEventArgs*>
    OptionChangedHandler;
typedef wf::ITypedEventHandler<wgpo::PrintTaskOptionDetails*, IInspectable*> BeginValidationHandler;
typedef wf::Collections::IKeyValuePair<HSTRING, wgpo::IPrintOptionDetails*> OptionPair;
typedef wf::Collections::IMapView<HSTRING, wgpo::IPrintOptionDetails*> OptionMapView;
}  // namespace qp::abi_instances

QP_DEFINE_UUID(qp::abi_instances::OptionChangedHandler, 0x1b1f456b, 0x8821, 0x592e, 0xb4, 0xa7, 0x9b, 0x4c, 0x37, 0x12,
               0x51, 0x8e)
QP_DEFINE_UUID(qp::abi_instances::BeginValidationHandler, 0x5c88455c, 0x5b59, 0x557c, 0x80, 0x64, 0x5e, 0x4f, 0x3d,
               0x59, 0xa8, 0xec)
QP_DEFINE_UUID(qp::abi_instances::OptionPair, 0xf5d9c723, 0xa4b1, 0x5fc8, 0x9f, 0x78, 0x0b, 0x95, 0xb7, 0x16, 0x72,
               0x0b)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IIterator<qp::abi_instances::OptionPair*>, 0x7bef6011, 0x58a1,
               0x5523, 0x8e, 0x2a, 0x30, 0x9f, 0x8c, 0xb1, 0xbd, 0x39)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IIterable<qp::abi_instances::OptionPair*>, 0x6770cf39, 0x094f,
               0x59c5, 0x8a, 0x5d, 0xe3, 0xb5, 0xdc, 0x64, 0xdb, 0x0f)
QP_DEFINE_UUID(qp::abi_instances::OptionMapView, 0x79e5168f, 0x702a, 0x5030, 0xbd, 0x44, 0xef, 0x23, 0xd8, 0x88, 0x7a,
               0xed)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails, 0x390686cf, 0xd682, 0x495f, 0xad,
               0xfe, 0xd7, 0x33, 0x3f, 0x5c, 0x18, 0x08)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomOptionDetails, 0xe32bde1c, 0x28af, 0x4b90,
               0x95, 0xda, 0xa3, 0xac, 0xf3, 0x20, 0xb9, 0x29)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomItemListOptionDetails, 0xa5fafd88, 0x58f2,
               0x4ebd, 0xb9, 0x0f, 0x51, 0xe4, 0xf2, 0x94, 0x4c, 0x5d)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomTextOptionDetails, 0x2ad171f8, 0xc8bd,
               0x4905, 0x91, 0x92, 0x0d, 0x75, 0x13, 0x6e, 0x8b, 0x31)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionChangedEventArgs, 0x65197d05, 0xa5ee,
               0x4307, 0x94, 0x07, 0x9a, 0xca, 0xd1, 0x47, 0x67, 0x9c)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails, 0xf5720af1, 0xa89e, 0x42a6,
               0x81, 0xaf, 0xf8, 0xe0, 0x10, 0xb3, 0x8a, 0x68)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails2, 0x53730a09, 0xf968, 0x4692,
               0xa1, 0x77, 0xc0, 0x74, 0x59, 0x71, 0x86, 0xdb)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetailsStatic, 0x135da193, 0x0961,
               0x4b6e, 0x87, 0x66, 0xf1, 0x3b, 0x7f, 0xbc, 0xcd, 0x58)

inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails[] =
    QP_ABI_TEXT("Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails");
