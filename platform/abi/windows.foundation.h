// Windows.Foundation: the value types, boxed values (PropertyValue), asynchronous
// operations and typed event handlers, in the layout of the SDK's generated header.
// Generic interfaces are declared as the SDK does: an _impl template with the whole
// vtable over the ABI types of its arguments, and a specialisation per instance that
// carries the instance's identifier. A runtime class argument is written
// Internal::AggregateType<Class*, IDefaultInterface*>.
#pragma once

#include "platform/abi/asyncinfo.h"
#include "platform/abi/inspectable.h"

namespace ABI::Windows::Foundation {

using ::AsyncStatus;
using ::IAsyncInfo;

struct Point {
  FLOAT X;
  FLOAT Y;
};

struct Size {
  FLOAT Width;
  FLOAT Height;
};

struct Rect {
  FLOAT X;
  FLOAT Y;
  FLOAT Width;
  FLOAT Height;
};

struct DateTime {
  INT64 UniversalTime;
};

struct TimeSpan {
  INT64 Duration;
};

enum PropertyType : int {
  PropertyType_Empty = 0,
  PropertyType_UInt8 = 1,
  PropertyType_Int16 = 2,
  PropertyType_UInt16 = 3,
  PropertyType_Int32 = 4,
  PropertyType_UInt32 = 5,
  PropertyType_Int64 = 6,
  PropertyType_UInt64 = 7,
  PropertyType_Single = 8,
  PropertyType_Double = 9,
  PropertyType_Char16 = 10,
  PropertyType_Boolean = 11,
  PropertyType_String = 12,
  PropertyType_Inspectable = 13,
  PropertyType_DateTime = 14,
  PropertyType_TimeSpan = 15,
  PropertyType_Guid = 16,
  PropertyType_Point = 17,
  PropertyType_Size = 18,
  PropertyType_Rect = 19,
  PropertyType_OtherType = 20,
  PropertyType_UInt8Array = 1025,
  PropertyType_Int16Array = 1026,
  PropertyType_UInt16Array = 1027,
  PropertyType_Int32Array = 1028,
  PropertyType_UInt32Array = 1029,
  PropertyType_Int64Array = 1030,
  PropertyType_UInt64Array = 1031,
  PropertyType_SingleArray = 1032,
  PropertyType_DoubleArray = 1033,
  PropertyType_Char16Array = 1034,
  PropertyType_BooleanArray = 1035,
  PropertyType_StringArray = 1036,
  PropertyType_InspectableArray = 1037,
  PropertyType_DateTimeArray = 1038,
  PropertyType_TimeSpanArray = 1039,
  PropertyType_GuidArray = 1040,
  PropertyType_PointArray = 1041,
  PropertyType_SizeArray = 1042,
  PropertyType_RectArray = 1043,
  PropertyType_OtherTypeArray = 1044,
};

namespace Internal {
// A template argument that names a runtime class (Logical) passed as its default
// interface (Abi), or a logical type with another ABI type (bool as boolean).
template <class Logical, class Abi>
struct AggregateType {};

template <class T>
struct GetAbiType {
  typedef T type;
};
template <class L, class A>
struct GetAbiType<AggregateType<L, A>> {
  typedef A type;
};

template <class T>
struct GetLogicalType {
  typedef T type;
};
template <class L, class A>
struct GetLogicalType<AggregateType<L, A>> {
  typedef L type;
};
}  // namespace Internal

template <class T>
struct IAsyncOperation;
template <class T>
struct IAsyncOperationCompletedHandler;
template <class TSender, class TResult>
struct ITypedEventHandler;
template <class T>
struct IReference;

template <class T>
struct IAsyncOperationCompletedHandler_impl : IUnknown {
  typedef typename Internal::GetLogicalType<T>::type T_logical;
  virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperation<T_logical>* asyncInfo, AsyncStatus status) = 0;
};

template <class T>
struct IAsyncOperation_impl : IInspectable {
  typedef typename Internal::GetLogicalType<T>::type T_logical;
  typedef typename Internal::GetAbiType<T>::type T_abi;
  // Called once when the operation ends; at once when it has already ended.
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandler<T_logical>* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandler<T_logical>** handler) = 0;
  // E_ILLEGAL_METHOD_CALL before the operation has completed.
  virtual HRESULT STDMETHODCALLTYPE GetResults(T_abi* results) = 0;
};

// Delegates answer IUnknown and their own interface.
template <class TSender, class TResult>
struct ITypedEventHandler_impl : IUnknown {
  typedef typename Internal::GetAbiType<TSender>::type TSender_abi;
  typedef typename Internal::GetAbiType<TResult>::type TResult_abi;
  virtual HRESULT STDMETHODCALLTYPE Invoke(TSender_abi sender, TResult_abi args) = 0;
};

template <class T>
struct IReference_impl : IInspectable {
  typedef typename Internal::GetAbiType<T>::type T_abi;
  virtual HRESULT STDMETHODCALLTYPE get_Value(T_abi* value) = 0;
};

template <>
struct IAsyncOperationCompletedHandler<bool>
    : IAsyncOperationCompletedHandler_impl<Internal::AggregateType<bool, boolean>> {};
template <>
struct IAsyncOperation<bool> : IAsyncOperation_impl<Internal::AggregateType<bool, boolean>> {};

struct IPropertyValue : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Type(PropertyType* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsNumericScalar(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt8(BYTE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInt16(INT16* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt16(UINT16* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInt32(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt32(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInt64(INT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt64(UINT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSingle(FLOAT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDouble(DOUBLE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChar16(WCHAR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoolean(boolean* value) = 0;
  // A new string the caller deletes; TYPE_E_TYPEMISMATCH when the value is not a string.
  virtual HRESULT STDMETHODCALLTYPE GetString(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGuid(GUID* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDateTime(DateTime* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeSpan(TimeSpan* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPoint(Point* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(Size* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRect(Rect* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt8Array(UINT32* valueLength, BYTE** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInt16Array(UINT32* valueLength, INT16** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt16Array(UINT32* valueLength, UINT16** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInt32Array(UINT32* valueLength, INT32** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt32Array(UINT32* valueLength, UINT32** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInt64Array(UINT32* valueLength, INT64** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUInt64Array(UINT32* valueLength, UINT64** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSingleArray(UINT32* valueLength, FLOAT** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDoubleArray(UINT32* valueLength, DOUBLE** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChar16Array(UINT32* valueLength, WCHAR** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBooleanArray(UINT32* valueLength, boolean** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStringArray(UINT32* valueLength, HSTRING** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInspectableArray(UINT32* valueLength, IInspectable*** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGuidArray(UINT32* valueLength, GUID** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDateTimeArray(UINT32* valueLength, DateTime** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeSpanArray(UINT32* valueLength, TimeSpan** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPointArray(UINT32* valueLength, Point** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSizeArray(UINT32* valueLength, Size** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRectArray(UINT32* valueLength, Rect** value) = 0;
};

// The statics of "Windows.Foundation.PropertyValue"; a created value keeps its own copy.
struct IPropertyValueStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateEmpty(IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt8(BYTE value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInt16(INT16 value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt16(UINT16 value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInt32(INT32 value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt32(UINT32 value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInt64(INT64 value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt64(UINT64 value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSingle(FLOAT value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDouble(DOUBLE value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateChar16(WCHAR value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBoolean(boolean value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateString(HSTRING value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInspectable(IInspectable* value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateGuid(GUID value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDateTime(DateTime value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTimeSpan(TimeSpan value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePoint(Point value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSize(Size value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateRect(Rect value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt8Array(UINT32 valueLength, BYTE* value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInt16Array(UINT32 valueLength, INT16* value,
                                                     IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt16Array(UINT32 valueLength, UINT16* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInt32Array(UINT32 valueLength, INT32* value,
                                                     IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt32Array(UINT32 valueLength, UINT32* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInt64Array(UINT32 valueLength, INT64* value,
                                                     IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateUInt64Array(UINT32 valueLength, UINT64* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSingleArray(UINT32 valueLength, FLOAT* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDoubleArray(UINT32 valueLength, DOUBLE* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateChar16Array(UINT32 valueLength, WCHAR* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBooleanArray(UINT32 valueLength, boolean* value,
                                                       IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStringArray(UINT32 valueLength, HSTRING* value,
                                                      IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInspectableArray(UINT32 valueLength, IInspectable** value,
                                                           IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateGuidArray(UINT32 valueLength, GUID* value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDateTimeArray(UINT32 valueLength, DateTime* value,
                                                        IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTimeSpanArray(UINT32 valueLength, TimeSpan* value,
                                                        IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePointArray(UINT32 valueLength, Point* value,
                                                     IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSizeArray(UINT32 valueLength, Size* value, IInspectable** propertyValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateRectArray(UINT32 valueLength, Rect* value, IInspectable** propertyValue) = 0;
};

}  // namespace ABI::Windows::Foundation

QP_DEFINE_UUID(ABI::Windows::Foundation::IAsyncOperation<bool>, 0xcdb5efb3, 0x5788, 0x509d, 0x9b, 0xe1, 0x71, 0xcc,
               0xb8, 0xa3, 0x36, 0x2a)
QP_DEFINE_UUID(ABI::Windows::Foundation::IAsyncOperationCompletedHandler<bool>, 0xc1d3d1a2, 0xae17, 0x5a5f, 0xb5, 0xa2,
               0xbd, 0xcc, 0x88, 0x44, 0x88, 0x9a)
QP_DEFINE_UUID(ABI::Windows::Foundation::IPropertyValue, 0x4bd682dd, 0x7554, 0x40e9, 0x9a, 0x9b, 0x82, 0x65, 0x4e, 0xde,
               0x7e, 0x62)
QP_DEFINE_UUID(ABI::Windows::Foundation::IPropertyValueStatics, 0x629bdbc8, 0xd932, 0x4ff4, 0x96, 0xb9, 0x8d, 0x96,
               0xc5, 0xc1, 0xe8, 0x58)

// The value that GetString gives for something that is not a string.
#ifndef TYPE_E_TYPEMISMATCH
#define TYPE_E_TYPEMISMATCH ((HRESULT)0x80028CA0L)
#endif

inline constexpr WCHAR RuntimeClass_Windows_Foundation_PropertyValue[] =
    QP_ABI_TEXT("Windows.Foundation.PropertyValue");
