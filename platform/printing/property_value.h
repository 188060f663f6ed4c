// Boxed values of the Windows Runtime ("Windows.Foundation.PropertyValue"): the print
// system's option values and option ids travel as string property values.
#pragma once

#include "platform/printing/winrt_types.h"

enum PropertyType : int {
  PropertyType_Empty = 0,
  PropertyType_UInt32 = 4,
  PropertyType_Int32 = 5,
  PropertyType_Boolean = 11,
  PropertyType_String = 12,
  PropertyType_Inspectable = 13,
};

struct IPropertyValue : IInspectable {
  QP_IID(0x51501011, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x11, 0x00, 0x11)
  virtual HRESULT STDMETHODCALLTYPE get_Type(PropertyType* value) = 0;
  // A new string the caller deletes; TYPE_E_TYPEMISMATCH when the value is not a string.
  virtual HRESULT STDMETHODCALLTYPE GetString(HSTRING* value) = 0;

 protected:
  ~IPropertyValue() = default;
};

struct IPropertyValueStatics : IInspectable {
  QP_IID(0x51501012, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x12, 0x00, 0x12)
  // The value keeps its own copy of the text.
  virtual HRESULT STDMETHODCALLTYPE CreateString(HSTRING value, IInspectable** propertyValue) = 0;

 protected:
  ~IPropertyValueStatics() = default;
};

// The value that GetString gives for something that is not a string.
#define TYPE_E_TYPEMISMATCH QP_HR(0x80028CA0)
