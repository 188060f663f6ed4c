#include "platform/printing/property_values.h"

#include "platform/com/activation.h"
#include "platform/com/runtime_class.h"
#include "platform/com/uuid.h"
#include "platform/printing/printing.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {
namespace {

// Internal: lets the print system read a value without going through HSTRINGs.
struct IQpPropertyValueAccess : IUnknown {
  virtual PropertyType Kind() = 0;
  virtual const std::u16string& Text() = 0;

 protected:
  ~IQpPropertyValueAccess() = default;
};

}  // namespace
}  // namespace qp::printing

QP_DEFINE_UUID(qp::printing::IQpPropertyValueAccess, 0xdc23edf8, 0x0714, 0x46ef, 0xb2, 0x3f, 0x56, 0x87, 0xa1, 0x20,
               0x22, 0x70)

namespace qp::printing {
namespace {

class PropertyValue final : public RuntimeClass<IPropertyValue, IQpPropertyValueAccess> {
 public:
  explicit PropertyValue(std::u16string text) : type_(PropertyType_String), text_(std::move(text)) {}
  explicit PropertyValue(UINT32 number) : type_(PropertyType_UInt32), number_(number) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    QP_QUERY_FAULT_POINT(riid, ppv);
    return RuntimeClass::QueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE get_Type(PropertyType* value) override {
    QP_FAULT_POINT("IPropertyValue::get_Type", nullptr);
    if (!value) return E_POINTER;
    *value = type_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetString(HSTRING* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    QP_FAULT_POINT("IPropertyValue::GetString", nullptr);
    if (type_ != PropertyType_String) return TYPE_E_TYPEMISMATCH;
    return NewHString(text_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsNumericScalar(boolean* value) override {
    if (!value) return E_POINTER;
    QP_FAULT_POINT("IPropertyValue::get_IsNumericScalar", nullptr);
    *value = type_ == PropertyType_UInt32 ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUInt32(UINT32* value) override {
    if (!value) return E_POINTER;
    QP_FAULT_POINT("IPropertyValue::GetUInt32", nullptr);
    if (type_ != PropertyType_UInt32) return TYPE_E_TYPEMISMATCH;
    *value = number_;
    return S_OK;
  }
  // The stand-in boxes only strings and 32-bit unsigned numbers.
  HRESULT STDMETHODCALLTYPE GetUInt8(BYTE*) override { QP_NOT_SUPPORTED("IPropertyValue::GetUInt8"); }
  HRESULT STDMETHODCALLTYPE GetInt16(INT16*) override { QP_NOT_SUPPORTED("IPropertyValue::GetInt16"); }
  HRESULT STDMETHODCALLTYPE GetUInt16(UINT16*) override { QP_NOT_SUPPORTED("IPropertyValue::GetUInt16"); }
  HRESULT STDMETHODCALLTYPE GetInt32(INT32*) override { QP_NOT_SUPPORTED("IPropertyValue::GetInt32"); }
  HRESULT STDMETHODCALLTYPE GetInt64(INT64*) override { QP_NOT_SUPPORTED("IPropertyValue::GetInt64"); }
  HRESULT STDMETHODCALLTYPE GetUInt64(UINT64*) override { QP_NOT_SUPPORTED("IPropertyValue::GetUInt64"); }
  HRESULT STDMETHODCALLTYPE GetSingle(FLOAT*) override { QP_NOT_SUPPORTED("IPropertyValue::GetSingle"); }
  HRESULT STDMETHODCALLTYPE GetDouble(DOUBLE*) override { QP_NOT_SUPPORTED("IPropertyValue::GetDouble"); }
  HRESULT STDMETHODCALLTYPE GetChar16(WCHAR*) override { QP_NOT_SUPPORTED("IPropertyValue::GetChar16"); }
  HRESULT STDMETHODCALLTYPE GetBoolean(boolean*) override { QP_NOT_SUPPORTED("IPropertyValue::GetBoolean"); }
  HRESULT STDMETHODCALLTYPE GetGuid(GUID*) override { QP_NOT_SUPPORTED("IPropertyValue::GetGuid"); }
  HRESULT STDMETHODCALLTYPE GetDateTime(DateTime*) override { QP_NOT_SUPPORTED("IPropertyValue::GetDateTime"); }
  HRESULT STDMETHODCALLTYPE GetTimeSpan(TimeSpan*) override { QP_NOT_SUPPORTED("IPropertyValue::GetTimeSpan"); }
  HRESULT STDMETHODCALLTYPE GetPoint(Point*) override { QP_NOT_SUPPORTED("IPropertyValue::GetPoint"); }
  HRESULT STDMETHODCALLTYPE GetSize(Size*) override { QP_NOT_SUPPORTED("IPropertyValue::GetSize"); }
  HRESULT STDMETHODCALLTYPE GetRect(Rect*) override { QP_NOT_SUPPORTED("IPropertyValue::GetRect"); }
  HRESULT STDMETHODCALLTYPE GetUInt8Array(UINT32*, BYTE**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetUInt8Array");
  }
  HRESULT STDMETHODCALLTYPE GetInt16Array(UINT32*, INT16**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetInt16Array");
  }
  HRESULT STDMETHODCALLTYPE GetUInt16Array(UINT32*, UINT16**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetUInt16Array");
  }
  HRESULT STDMETHODCALLTYPE GetInt32Array(UINT32*, INT32**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetInt32Array");
  }
  HRESULT STDMETHODCALLTYPE GetUInt32Array(UINT32*, UINT32**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetUInt32Array");
  }
  HRESULT STDMETHODCALLTYPE GetInt64Array(UINT32*, INT64**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetInt64Array");
  }
  HRESULT STDMETHODCALLTYPE GetUInt64Array(UINT32*, UINT64**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetUInt64Array");
  }
  HRESULT STDMETHODCALLTYPE GetSingleArray(UINT32*, FLOAT**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetSingleArray");
  }
  HRESULT STDMETHODCALLTYPE GetDoubleArray(UINT32*, DOUBLE**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetDoubleArray");
  }
  HRESULT STDMETHODCALLTYPE GetChar16Array(UINT32*, WCHAR**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetChar16Array");
  }
  HRESULT STDMETHODCALLTYPE GetBooleanArray(UINT32*, boolean**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetBooleanArray");
  }
  HRESULT STDMETHODCALLTYPE GetStringArray(UINT32*, HSTRING**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetStringArray");
  }
  HRESULT STDMETHODCALLTYPE GetInspectableArray(UINT32*, IInspectable***) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetInspectableArray");
  }
  HRESULT STDMETHODCALLTYPE GetGuidArray(UINT32*, GUID**) override { QP_NOT_SUPPORTED("IPropertyValue::GetGuidArray"); }
  HRESULT STDMETHODCALLTYPE GetDateTimeArray(UINT32*, DateTime**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetDateTimeArray");
  }
  HRESULT STDMETHODCALLTYPE GetTimeSpanArray(UINT32*, TimeSpan**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetTimeSpanArray");
  }
  HRESULT STDMETHODCALLTYPE GetPointArray(UINT32*, Point**) override {
    QP_NOT_SUPPORTED("IPropertyValue::GetPointArray");
  }
  HRESULT STDMETHODCALLTYPE GetSizeArray(UINT32*, Size**) override { QP_NOT_SUPPORTED("IPropertyValue::GetSizeArray"); }
  HRESULT STDMETHODCALLTYPE GetRectArray(UINT32*, Rect**) override { QP_NOT_SUPPORTED("IPropertyValue::GetRectArray"); }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override {
    return NewHString(RuntimeClass_Windows_Foundation_PropertyValue, className);
  }

  PropertyType Kind() override { return type_; }
  const std::u16string& Text() override { return text_; }

 private:
  PropertyType type_;
  std::u16string text_;
  UINT32 number_ = 0;
};

class PropertyValueStatics final : public activation::FactoryObject<IPropertyValueStatics> {
 public:
  HRESULT STDMETHODCALLTYPE CreateString(HSTRING value, IInspectable** propertyValue) override {
    if (!propertyValue) return E_POINTER;
    *propertyValue = nullptr;
    std::u16string text = TextOf(value);
    QP_FAULT_POINT("IPropertyValueStatics::CreateString", text.c_str());
    ComPtr<IInspectable> boxed = BoxString(text);
    if (!boxed) return E_OUTOFMEMORY;
    *propertyValue = boxed.Detach();
    return S_OK;
  }  // The stand-in creates only strings.
  HRESULT STDMETHODCALLTYPE CreateEmpty(IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateEmpty", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt8(BYTE, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt8", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInt16(INT16, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInt16", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt16(UINT16, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt16", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInt32(INT32, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInt32", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt32(UINT32, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt32", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInt64(INT64, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInt64", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt64(UINT64, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt64", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateSingle(FLOAT, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateSingle", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateDouble(DOUBLE, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateDouble", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateChar16(WCHAR, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateChar16", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateBoolean(boolean, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateBoolean", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInspectable(IInspectable*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInspectable", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateGuid(GUID, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateGuid", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateDateTime(DateTime, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateDateTime", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateTimeSpan(TimeSpan, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateTimeSpan", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreatePoint(Point, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreatePoint", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateSize(Size, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateSize", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateRect(Rect, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateRect", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt8Array(UINT32, BYTE*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt8Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInt16Array(UINT32, INT16*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInt16Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt16Array(UINT32, UINT16*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt16Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInt32Array(UINT32, INT32*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInt32Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt32Array(UINT32, UINT32*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt32Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInt64Array(UINT32, INT64*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInt64Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateUInt64Array(UINT32, UINT64*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateUInt64Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateSingleArray(UINT32, FLOAT*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateSingleArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateDoubleArray(UINT32, DOUBLE*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateDoubleArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateChar16Array(UINT32, WCHAR*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateChar16Array", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateBooleanArray(UINT32, boolean*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateBooleanArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateStringArray(UINT32, HSTRING*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateStringArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateInspectableArray(UINT32, IInspectable**, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateInspectableArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateGuidArray(UINT32, GUID*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateGuidArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateDateTimeArray(UINT32, DateTime*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateDateTimeArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateTimeSpanArray(UINT32, TimeSpan*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateTimeSpanArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreatePointArray(UINT32, Point*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreatePointArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateSizeArray(UINT32, Size*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateSizeArray", propertyValue);
  }
  HRESULT STDMETHODCALLTYPE CreateRectArray(UINT32, Rect*, IInspectable** propertyValue) override {
    return Unsupported("IPropertyValueStatics::CreateRectArray", propertyValue);
  }

 private:
  static HRESULT Unsupported(const char* operation, IInspectable** propertyValue) {
    if (propertyValue) *propertyValue = nullptr;
    QP_NOT_SUPPORTED(operation);
  }
};

HRESULT GetPropertyValueFactory(REFIID riid, void** factory) {
  ComPtr<PropertyValueStatics> statics = Make<PropertyValueStatics>();
  if (!statics) return E_OUTOFMEMORY;
  return statics->QueryInterface(riid, factory);
}

activation::RuntimeClassRegistrar registrar(RuntimeClass_Windows_Foundation_PropertyValue, GetPropertyValueFactory);

}  // namespace

ComPtr<IInspectable> BoxString(const std::u16string& text) {
  ComPtr<IInspectable> result;
  if (ComPtr<PropertyValue> value = Make<PropertyValue>(text)) value.As(&result);
  return result;
}

ComPtr<IInspectable> BoxUInt32(UINT32 number) {
  ComPtr<IInspectable> result;
  if (ComPtr<PropertyValue> value = Make<PropertyValue>(number)) value.As(&result);
  return result;
}

std::optional<std::u16string> UnboxString(IInspectable* value) {
  if (!value) return std::nullopt;
  ComPtr<IQpPropertyValueAccess> access;
  if (SUCCEEDED(value->QueryInterface(IID_PPV_ARGS(&access))) &&
      access->Kind() == PropertyType_String)
    return access->Text();
  // A property value made elsewhere: read it through its public face.
  ComPtr<IPropertyValue> property;
  if (FAILED(value->QueryInterface(IID_PPV_ARGS(&property)))) return std::nullopt;
  PropertyType type = PropertyType_Empty;
  if (FAILED(property->get_Type(&type)) || type != PropertyType_String) return std::nullopt;
  HString text;
  if (FAILED(property->GetString(text.Put()))) return std::nullopt;
  return TextOf(text.Get());
}

}  // namespace qp::printing
