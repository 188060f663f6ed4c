// "Windows.Graphics.Printing.StandardPrintTaskOptions": the ids of the standard options.
#include "platform/com/activation.h"
#include "platform/com/runtime_class.h"
#include "platform/printing/printer_model.h"
#include "platform/printing/printing.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/standard_option_ids.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {
namespace {

class StandardPrintTaskOptions final
    : public activation::FactoryObject<IStandardPrintTaskOptionsStatic, IStandardPrintTaskOptionsStatic3> {
 public:
  explicit StandardPrintTaskOptions(bool hasStatic3) : hasStatic3_(hasStatic3) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    QP_QUERY_FAULT_POINT(riid, ppv);
    return QueryOwn(riid, ppv);
  }
  HRESULT QueryOwn(REFIID riid, void** ppv) {
    if (riid == __uuidof(IStandardPrintTaskOptionsStatic3) && !hasStatic3_) {
      if (ppv) *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return RuntimeClass::QueryInterface(riid, ppv);
  }

  HRESULT STDMETHODCALLTYPE get_MediaSize(HSTRING* value) override {
    return Id("IStandardPrintTaskOptionsStatic::get_MediaSize", kMediaSizeOptionId, value);
  }
  HRESULT STDMETHODCALLTYPE get_Orientation(HSTRING* value) override {
    return Id("IStandardPrintTaskOptionsStatic::get_Orientation", kOrientationOptionId, value);
  }
  HRESULT STDMETHODCALLTYPE get_Duplex(HSTRING* value) override {
    return Id("IStandardPrintTaskOptionsStatic::get_Duplex", kDuplexOptionId, value);
  }
  HRESULT STDMETHODCALLTYPE get_Copies(HSTRING* value) override {
    return Id("IStandardPrintTaskOptionsStatic::get_Copies", kCopiesOptionId, value);
  }
  // Options the stand-in's dialog does not have.
  HRESULT STDMETHODCALLTYPE get_MediaType(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_MediaType", value);
  }
  HRESULT STDMETHODCALLTYPE get_PrintQuality(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_PrintQuality", value);
  }
  HRESULT STDMETHODCALLTYPE get_ColorMode(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_ColorMode", value);
  }
  HRESULT STDMETHODCALLTYPE get_Collation(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_Collation", value);
  }
  HRESULT STDMETHODCALLTYPE get_Staple(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_Staple", value);
  }
  HRESULT STDMETHODCALLTYPE get_HolePunch(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_HolePunch", value);
  }
  HRESULT STDMETHODCALLTYPE get_Binding(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_Binding", value);
  }
  HRESULT STDMETHODCALLTYPE get_NUp(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_NUp", value);
  }
  HRESULT STDMETHODCALLTYPE get_InputBin(HSTRING* value) override {
    return Unsupported("IStandardPrintTaskOptionsStatic::get_InputBin", value);
  }
  HRESULT STDMETHODCALLTYPE get_CustomPageRanges(HSTRING* value) override {
    return Id("IStandardPrintTaskOptionsStatic3::get_CustomPageRanges", kCustomPageRangesOptionId, value);
  }

 private:
  static HRESULT Id(const char* operation, const char16_t* id, HSTRING* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    QP_FAULT_POINT(operation, nullptr);
    return NewHString(id, value);
  }
  static HRESULT Unsupported(const char* operation, HSTRING* value) {
    if (value) *value = nullptr;
    QP_NOT_SUPPORTED(operation);
  }
  const bool hasStatic3_;
};

HRESULT GetStandardOptions(REFIID riid, void** factory) {
  ComPtr<StandardPrintTaskOptions> object =
      Make<StandardPrintTaskOptions>(CurrentPrinterModel().hasStandardOptionsStatic3);
  if (!object) return E_OUTOFMEMORY;
  return object->QueryOwn(riid, factory);
}

activation::RuntimeClassRegistrar registrar(RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions,
                                            GetStandardOptions);

}  // namespace
}  // namespace qp::printing
