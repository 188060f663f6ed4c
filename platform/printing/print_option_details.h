// The option details of a print task ("Windows.Graphics.Printing.OptionDetails"):
// every option the dialog knows by id, custom item-list and text options, and the
// events raised when an option changes or the options are about to be validated.
#pragma once

#include "platform/printing/print_task_options.h"

enum PrintOptionType : int {
  PrintOptionType_Unknown = 0,
  PrintOptionType_Number = 1,
  PrintOptionType_Text = 2,
  PrintOptionType_ItemList = 3,
  PrintOptionType_Toggle = 4,
};

enum PrintOptionStates : int {
  PrintOptionStates_None = 0,
  PrintOptionStates_Enabled = 1,
  PrintOptionStates_Constrained = 2,
};

// One option of the dialog, standard or custom.
struct IPrintOptionDetails : IInspectable {
  QP_IID(0x51501031, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x31, 0x00, 0x31)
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

 protected:
  ~IPrintOptionDetails() = default;
};

struct IPrintCustomOptionDetails : IInspectable {
  QP_IID(0x51501032, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x32, 0x00, 0x32)
  virtual HRESULT STDMETHODCALLTYPE put_DisplayName(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;

 protected:
  ~IPrintCustomOptionDetails() = default;
};

struct IPrintCustomItemListOptionDetails : IInspectable {
  QP_IID(0x51501033, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x33, 0x00, 0x33)
  // Items appear in the order added.
  virtual HRESULT STDMETHODCALLTYPE AddItem(HSTRING itemId, HSTRING displayName) = 0;

 protected:
  ~IPrintCustomItemListOptionDetails() = default;
};

struct IPrintCustomTextOptionDetails : IInspectable {
  QP_IID(0x51501034, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x34, 0x00, 0x34)
  // The most characters the user can type; 0 means no limit.
  virtual HRESULT STDMETHODCALLTYPE put_MaxCharacters(UINT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MaxCharacters(UINT32* value) = 0;

 protected:
  ~IPrintCustomTextOptionDetails() = default;
};

struct IPrintTaskOptionChangedEventArgs : IInspectable {
  QP_IID(0x51501035, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x35, 0x00, 0x35)
  // The changed option's id as a string property value, or null when the dialog does
  // not say which option changed.
  virtual HRESULT STDMETHODCALLTYPE get_OptionId(IInspectable** value) = 0;

 protected:
  ~IPrintTaskOptionChangedEventArgs() = default;
};

struct IPrintTaskOptionDetails;
using PrintTaskOptionDetails = IPrintTaskOptionDetails;
using PrintTaskOptionChangedEventArgs = IPrintTaskOptionChangedEventArgs;

template <>
struct ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*> : IUnknown {
  QP_IID(0x51501036, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x36, 0x00, 0x36)
  virtual HRESULT STDMETHODCALLTYPE Invoke(IPrintTaskOptionDetails* sender,
                                           IPrintTaskOptionChangedEventArgs* args) = 0;

 protected:
  ~ITypedEventHandler() = default;
};

template <>
struct ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*> : IUnknown {
  QP_IID(0x51501037, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x37, 0x00, 0x37)
  virtual HRESULT STDMETHODCALLTYPE Invoke(IPrintTaskOptionDetails* sender, IInspectable* args) = 0;

 protected:
  ~ITypedEventHandler() = default;
};

// The option details object of one print task. The print system holds a registered
// handler until it is removed by its token.
struct IPrintTaskOptionDetails : IInspectable {
  QP_IID(0x51501038, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x38, 0x00, 0x38)
  // Every option by id: the standard ones and the custom ones created so far.
  virtual HRESULT STDMETHODCALLTYPE get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateItemListOption(HSTRING optionId, HSTRING displayName,
                                                         IPrintCustomItemListOptionDetails** itemList) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTextOption(HSTRING optionId, HSTRING displayName,
                                                     IPrintCustomTextOptionDetails** textOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_OptionChanged(
      ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>* eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_OptionChanged(EventRegistrationToken eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_BeginValidation(
      ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>* eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_BeginValidation(EventRegistrationToken eventCookie) = 0;

 protected:
  ~IPrintTaskOptionDetails() = default;
};

// The static interface of "Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails".
struct IPrintTaskOptionDetailsStatic : IInspectable {
  QP_IID(0x51501039, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x39, 0x00, 0x39)
  // The option details of the task whose options object this is (any of its interfaces).
  virtual HRESULT STDMETHODCALLTYPE GetFromPrintTaskOptions(PrintTaskOptions* printTaskOptions,
                                                            IPrintTaskOptionDetails** printTaskOptionDetails) = 0;

 protected:
  ~IPrintTaskOptionDetailsStatic() = default;
};
