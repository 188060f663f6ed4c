#include "platform/printing/property_values.h"

#include "platform/com/activation.h"
#include "platform/com/runtime_class.h"
#include "platform/printing/printing.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {
namespace {

// Internal: lets the print system read a value without going through HSTRINGs.
struct IQpPropertyValueAccess : IUnknown {
  QP_IID(0x51500F11, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x0F, 0x11, 0x00, 0x11)
  virtual PropertyType Kind() = 0;
  virtual const std::u16string& Text() = 0;

 protected:
  ~IQpPropertyValueAccess() = default;
};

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

class PropertyValueStatics final : public RuntimeClass<IPropertyValueStatics> {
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
