// The methods of the Windows interfaces that the unit tests' fakes do not play: each
// answers E_NOTIMPL, so that a fake has the interface's whole vtable. Used inside a
// fake's class body, after the methods it does play.
#pragma once

#include "tests/support/winrt_namespaces.h"

#define QP_FAKE_PROPERTY_VALUE_REST                                                                      \
  HRESULT STDMETHODCALLTYPE get_IsNumericScalar(boolean*) override { return E_NOTIMPL; }                 \
  HRESULT STDMETHODCALLTYPE GetUInt8(BYTE*) override { return E_NOTIMPL; }                               \
  HRESULT STDMETHODCALLTYPE GetInt16(INT16*) override { return E_NOTIMPL; }                              \
  HRESULT STDMETHODCALLTYPE GetUInt16(UINT16*) override { return E_NOTIMPL; }                            \
  HRESULT STDMETHODCALLTYPE GetInt32(INT32*) override { return E_NOTIMPL; }                              \
  HRESULT STDMETHODCALLTYPE GetUInt32(UINT32*) override { return E_NOTIMPL; }                            \
  HRESULT STDMETHODCALLTYPE GetInt64(INT64*) override { return E_NOTIMPL; }                              \
  HRESULT STDMETHODCALLTYPE GetUInt64(UINT64*) override { return E_NOTIMPL; }                            \
  HRESULT STDMETHODCALLTYPE GetSingle(FLOAT*) override { return E_NOTIMPL; }                             \
  HRESULT STDMETHODCALLTYPE GetDouble(DOUBLE*) override { return E_NOTIMPL; }                            \
  HRESULT STDMETHODCALLTYPE GetChar16(WCHAR*) override { return E_NOTIMPL; }                             \
  HRESULT STDMETHODCALLTYPE GetBoolean(boolean*) override { return E_NOTIMPL; }                          \
  HRESULT STDMETHODCALLTYPE GetGuid(GUID*) override { return E_NOTIMPL; }                                \
  HRESULT STDMETHODCALLTYPE GetDateTime(DateTime*) override { return E_NOTIMPL; }                        \
  HRESULT STDMETHODCALLTYPE GetTimeSpan(TimeSpan*) override { return E_NOTIMPL; }                        \
  HRESULT STDMETHODCALLTYPE GetPoint(Point*) override { return E_NOTIMPL; }                              \
  HRESULT STDMETHODCALLTYPE GetSize(Size*) override { return E_NOTIMPL; }                                \
  HRESULT STDMETHODCALLTYPE GetRect(Rect*) override { return E_NOTIMPL; }                                \
  HRESULT STDMETHODCALLTYPE GetUInt8Array(UINT32*, BYTE**) override { return E_NOTIMPL; }                \
  HRESULT STDMETHODCALLTYPE GetInt16Array(UINT32*, INT16**) override { return E_NOTIMPL; }               \
  HRESULT STDMETHODCALLTYPE GetUInt16Array(UINT32*, UINT16**) override { return E_NOTIMPL; }             \
  HRESULT STDMETHODCALLTYPE GetInt32Array(UINT32*, INT32**) override { return E_NOTIMPL; }               \
  HRESULT STDMETHODCALLTYPE GetUInt32Array(UINT32*, UINT32**) override { return E_NOTIMPL; }             \
  HRESULT STDMETHODCALLTYPE GetInt64Array(UINT32*, INT64**) override { return E_NOTIMPL; }               \
  HRESULT STDMETHODCALLTYPE GetUInt64Array(UINT32*, UINT64**) override { return E_NOTIMPL; }             \
  HRESULT STDMETHODCALLTYPE GetSingleArray(UINT32*, FLOAT**) override { return E_NOTIMPL; }              \
  HRESULT STDMETHODCALLTYPE GetDoubleArray(UINT32*, DOUBLE**) override { return E_NOTIMPL; }             \
  HRESULT STDMETHODCALLTYPE GetChar16Array(UINT32*, WCHAR**) override { return E_NOTIMPL; }              \
  HRESULT STDMETHODCALLTYPE GetBooleanArray(UINT32*, boolean**) override { return E_NOTIMPL; }           \
  HRESULT STDMETHODCALLTYPE GetStringArray(UINT32*, HSTRING**) override { return E_NOTIMPL; }            \
  HRESULT STDMETHODCALLTYPE GetInspectableArray(UINT32*, IInspectable***) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE GetGuidArray(UINT32*, GUID**) override { return E_NOTIMPL; }                 \
  HRESULT STDMETHODCALLTYPE GetDateTimeArray(UINT32*, DateTime**) override { return E_NOTIMPL; }         \
  HRESULT STDMETHODCALLTYPE GetTimeSpanArray(UINT32*, TimeSpan**) override { return E_NOTIMPL; }         \
  HRESULT STDMETHODCALLTYPE GetPointArray(UINT32*, Point**) override { return E_NOTIMPL; }               \
  HRESULT STDMETHODCALLTYPE GetSizeArray(UINT32*, Size**) override { return E_NOTIMPL; }                 \
  HRESULT STDMETHODCALLTYPE GetRectArray(UINT32*, Rect**) override { return E_NOTIMPL; }

// Every setting of IPrintTaskOptionsCoreProperties but media size, orientation, duplex
// and copies.

#define QP_FAKE_TASK_PROPERTIES_REST                                                       \
  HRESULT STDMETHODCALLTYPE put_MediaType(PrintMediaType) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_MediaType(PrintMediaType*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_PrintQuality(PrintQuality) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE get_PrintQuality(PrintQuality*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_ColorMode(PrintColorMode) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_ColorMode(PrintColorMode*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_Collation(PrintCollation) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_Collation(PrintCollation*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_Staple(PrintStaple) override { return E_NOTIMPL; }         \
  HRESULT STDMETHODCALLTYPE get_Staple(PrintStaple*) override { return E_NOTIMPL; }        \
  HRESULT STDMETHODCALLTYPE put_HolePunch(PrintHolePunch) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_HolePunch(PrintHolePunch*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_Binding(PrintBinding) override { return E_NOTIMPL; }       \
  HRESULT STDMETHODCALLTYPE get_Binding(PrintBinding*) override { return E_NOTIMPL; }      \
  HRESULT STDMETHODCALLTYPE get_MinCopies(UINT32*) override { return E_NOTIMPL; }          \
  HRESULT STDMETHODCALLTYPE get_MaxCopies(UINT32*) override { return E_NOTIMPL; }

// The parts of IVector<T> beyond the list operations; Tabi is the element's ABI type.

#define QP_FAKE_VECTOR_REST(T, Tabi)                                                               \
  HRESULT STDMETHODCALLTYPE GetView(IVectorView<T>**) override { return E_NOTIMPL; }               \
  HRESULT STDMETHODCALLTYPE GetMany(UINT32, UINT32, Tabi*, UINT32*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE ReplaceAll(UINT32, Tabi*) override { return E_NOTIMPL; }

#define QP_FAKE_OPTION_MAP_REST                                                         \
  HRESULT STDMETHODCALLTYPE Split(IMapView<HSTRING, IPrintOptionDetails*>**,            \
                                  IMapView<HSTRING, IPrintOptionDetails*>**) override { \
    return E_NOTIMPL;                                                                   \
  }

// IPrintTask beyond its options and completion.

#define QP_FAKE_PRINT_TASK_REST                                                                                     \
  HRESULT STDMETHODCALLTYPE get_Properties(ABI::Windows::ApplicationModel::DataTransfer::IDataPackagePropertySet**) \
      override {                                                                                                    \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE get_Source(IPrintDocumentSource**) override { return E_NOTIMPL; }                       \
  HRESULT STDMETHODCALLTYPE add_Previewing(ITypedEventHandler<PrintTask*, IInspectable*>*, EventRegistrationToken*) \
      override {                                                                                                    \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_Previewing(EventRegistrationToken) override { return E_NOTIMPL; }                \
  HRESULT STDMETHODCALLTYPE add_Submitting(ITypedEventHandler<PrintTask*, IInspectable*>*, EventRegistrationToken*) \
      override {                                                                                                    \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_Submitting(EventRegistrationToken) override { return E_NOTIMPL; }                \
  HRESULT STDMETHODCALLTYPE add_Progressing(ITypedEventHandler<PrintTask*, PrintTaskProgressingEventArgs*>*,        \
                                            EventRegistrationToken*) override {                                     \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_Progressing(EventRegistrationToken) override { return E_NOTIMPL; }
