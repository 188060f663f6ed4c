// Small print-system objects for the unit tests: they record what the product did to
// them, and each can be told to fail one method.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/runtime_class.h"
#include "tests/support/winrt_namespaces.h"
#include "platform/graphics/surface_access.h"
#include "tests/support/pixels.h"
#include "tests/support/unsupported_methods.h"

namespace fakes {

inline std::u16string Text(HSTRING s) {
  UINT32 n = 0;
  const WCHAR* raw = WindowsGetStringRawBuffer(s, &n);
  return std::u16string(raw, n);
}

inline HSTRING MakeHString(const std::u16string& text) {
  HSTRING s = nullptr;
  WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &s);
  return s;
}

// Which of a fake's methods fails, and with what.
struct Faults {
  std::map<std::string, HRESULT> failing;
  HRESULT Check(const std::string& method) const {
    auto it = failing.find(method);
    return it == failing.end() ? S_OK : it->second;
  }
};

class StringVector final : public qp::RuntimeClass<IVector<HSTRING>> {
 public:
  explicit StringVector(std::vector<std::u16string> initial = {}) : items(std::move(initial)) {}
  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, HSTRING* item) override {
    if (index >= items.size()) return E_BOUNDS;
    *item = MakeHString(items[index]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    *size = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IndexOf(HSTRING value, UINT32* index, boolean* found) override {
    if (HRESULT hr = faults.Check("IndexOf")) return hr;
    *index = 0;
    *found = false;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == Text(value)) {
        *index = static_cast<UINT32>(i);
        *found = true;
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, HSTRING item) override {
    if (index >= items.size()) return E_BOUNDS;
    items[index] = Text(item);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, HSTRING item) override {
    if (HRESULT hr = faults.Check("InsertAt")) return hr;
    if (whileChanging) whileChanging();
    if (index > items.size()) return E_BOUNDS;
    items.insert(items.begin() + index, Text(item));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) override {
    if (HRESULT hr = faults.Check("RemoveAt")) return hr;
    if (index >= items.size()) return E_BOUNDS;
    items.erase(items.begin() + index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Append(HSTRING item) override {
    if (HRESULT hr = faults.Check("Append")) return hr;
    items.push_back(Text(item));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveAtEnd() override {
    if (items.empty()) return E_BOUNDS;
    items.pop_back();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clear() override {
    if (HRESULT hr = faults.Check("Clear")) return hr;
    items.clear();
    return S_OK;
  }
  QP_FAKE_VECTOR_REST(HSTRING, HSTRING)

  std::vector<std::u16string> items;
  Faults faults;
  // Runs inside InsertAt, as another thread's work would in the middle of a change.
  std::function<void()> whileChanging;
};

class PageRange final : public qp::RuntimeClass<IPrintPageRange> {
 public:
  PageRange(INT32 first, INT32 last) : first_(first), last_(last) {}
  HRESULT STDMETHODCALLTYPE get_FirstPageNumber(INT32* value) override {
    *value = first_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LastPageNumber(INT32* value) override {
    *value = last_;
    return S_OK;
  }

 private:
  INT32 first_;
  INT32 last_;
};

class RangeVector final : public qp::RuntimeClass<IVector<PrintPageRange*>> {
 public:
  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IPrintPageRange** item) override {
    if (index >= items.size()) return E_BOUNDS;
    return items[index].CopyTo(item);
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    *size = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IndexOf(IPrintPageRange*, UINT32*, boolean*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAt(UINT32, IPrintPageRange*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InsertAt(UINT32, IPrintPageRange*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveAt(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Append(IPrintPageRange* item) override {
    if (HRESULT hr = faults.Check("Append")) return hr;
    items.emplace_back(item);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveAtEnd() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override {
    if (HRESULT hr = faults.Check("Clear")) return hr;
    items.clear();
    return S_OK;
  }
  QP_FAKE_VECTOR_REST(PrintPageRange*, IPrintPageRange*)

  // The ranges as "first-last" texts, in list order.
  std::vector<std::string> Ranges() const {
    std::vector<std::string> out;
    for (const auto& r : items) {
      INT32 first = 0, last = 0;
      r->get_FirstPageNumber(&first);
      r->get_LastPageNumber(&last);
      out.push_back(std::to_string(first) + "-" + std::to_string(last));
    }
    return out;
  }

  std::vector<qp::ComPtr<IPrintPageRange>> items;
  Faults faults;
};

class PageRangeOptions final : public qp::RuntimeClass<IPrintPageRangeOptions> {
 public:
  HRESULT STDMETHODCALLTYPE put_AllowAllPages(boolean v) override { return Record("AllowAllPages", v); }
  HRESULT STDMETHODCALLTYPE get_AllowAllPages(boolean* v) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AllowCurrentPage(boolean v) override { return Record("AllowCurrentPage", v); }
  HRESULT STDMETHODCALLTYPE get_AllowCurrentPage(boolean* v) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AllowCustomSetOfPages(boolean v) override {
    return Record("AllowCustomSetOfPages", v);
  }
  HRESULT STDMETHODCALLTYPE get_AllowCustomSetOfPages(boolean* v) override { return E_NOTIMPL; }

  std::vector<std::pair<std::string, bool>> calls;

 private:
  HRESULT Record(const char* name, boolean v) {
    calls.emplace_back(name, v != 0);
    return S_OK;
  }
};

// A print task's options object: orientation, copies and paper are recorded as set,
// in call order. Without offersRanges it does not answer IPrintTaskOptions2.
class TaskOptions final
    : public qp::RuntimeClass<IPrintTaskOptionsCore, IPrintTaskOptionsCoreProperties,
                              IPrintTaskOptionsCoreUIConfiguration, IPrintTaskOptions2> {
 public:

  HRESULT STDMETHODCALLTYPE GetPageDescription(UINT32, PrintPageDescription* d) override {
    if (HRESULT hr = faults.Check("GetPageDescription")) return hr;
    *d = description;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_MediaSize(PrintMediaSize value) override {
    mediaSizes.push_back(value);
    return faults.Check("put_MediaSize");
  }
  HRESULT STDMETHODCALLTYPE get_MediaSize(PrintMediaSize* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Orientation(PrintOrientation value) override {
    if (HRESULT hr = faults.Check("put_Orientation")) return hr;
    orientation = value;
    orientationSet = true;
    ++orientationWrites;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Orientation(PrintOrientation* value) override {
    if (HRESULT hr = faults.Check("get_Orientation")) return hr;
    *value = orientation;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Duplex(PrintDuplex) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Duplex(PrintDuplex*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_NumberOfCopies(UINT32 value) override {
    copies.push_back(value);
    return faults.Check("put_NumberOfCopies");
  }
  HRESULT STDMETHODCALLTYPE get_NumberOfCopies(UINT32*) override { return E_NOTIMPL; }
  QP_FAKE_TASK_PROPERTIES_REST
  HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>** value) override {
    if (HRESULT hr = faults.Check("get_DisplayedOptions")) return hr;
    return displayed.CopyTo(value);
  }
  HRESULT STDMETHODCALLTYPE get_PageRangeOptions(IPrintPageRangeOptions** value) override {
    if (HRESULT hr = faults.Check("get_PageRangeOptions")) return hr;
    return rangeOptions.CopyTo(value);
  }
  HRESULT STDMETHODCALLTYPE get_CustomPageRanges(IVector<PrintPageRange*>** value) override {
    if (HRESULT hr = faults.Check("get_CustomPageRanges")) return hr;
    return ranges.CopyTo(value);
  }

  // Letter paper with a quarter-inch margin, in DIPs.
  PrintPageDescription description{{816, 1056}, {24, 24, 768, 1008}, 96, 96};
  // Adds a custom page range "first-last".
  void AddRange(INT32 first, INT32 last) { ranges->Append(qp::Make<PageRange>(first, last).Get()); }

  PrintOrientation orientation = PrintOrientation_Default;
  bool orientationSet = false;
  int orientationWrites = 0;
  bool offersRanges = true;
  std::vector<UINT32> copies;
  std::vector<PrintMediaSize> mediaSizes;
  qp::ComPtr<StringVector> displayed = qp::Make<StringVector>();
  qp::ComPtr<PageRangeOptions> rangeOptions = qp::Make<PageRangeOptions>();
  qp::ComPtr<RangeVector> ranges = qp::Make<RangeVector>();
  Faults faults;

 protected:
  HRESULT CustomQueryInterface(REFIID riid, void** ppv) override { return E_NOINTERFACE; }

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!offersRanges && riid == __uuidof(IPrintTaskOptions2)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    if (riid == __uuidof(IPrintTaskOptionsCoreProperties)) {
      if (HRESULT hr = faults.Check("QueryProperties")) {
        *ppv = nullptr;
        return hr;
      }
    }
    return RuntimeClass::QueryInterface(riid, ppv);
  }
};


// A string property value of our own, so that fakes need no activation factory.
class StringValue final : public qp::RuntimeClass<IPropertyValue> {
 public:
  explicit StringValue(std::u16string text) : text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Type(PropertyType* value) override {
    *value = PropertyType_String;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetString(HSTRING* value) override {
    *value = MakeHString(text_);
    return S_OK;
  }
  QP_FAKE_PROPERTY_VALUE_REST

 private:
  std::u16string text_;
};

inline std::u16string ValueText(IInspectable* value) {
  qp::ComPtr<IPropertyValue> property;
  if (!value || FAILED(value->QueryInterface(IID_PPV_ARGS(&property)))) return u"<not a string>";
  HSTRING s = nullptr;
  property->GetString(&s);
  std::u16string text = Text(s);
  WindowsDeleteString(s);
  return text;
}

// One option of the dialog: an item list when it has items, else a text.
class Option final : public qp::RuntimeClass<IPrintOptionDetails, IPrintCustomOptionDetails,
                                             IPrintCustomItemListOptionDetails, IPrintCustomTextOptionDetails> {
 public:
  Option(std::u16string optionId, std::u16string displayName, PrintOptionType optionType)
      : id(std::move(optionId)), name(std::move(displayName)), type(optionType) {}

  HRESULT STDMETHODCALLTYPE get_OptionId(HSTRING* value) override {
    *value = MakeHString(id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_OptionType(PrintOptionType* value) override {
    *value = type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ErrorText(HSTRING value) override {
    errorText = Text(value);
    ++errorTextWrites;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING* value) override {
    *value = MakeHString(errorText);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(PrintOptionStates value) override {
    state = value;
    return faults.Check("put_State");
  }
  HRESULT STDMETHODCALLTYPE get_State(PrintOptionStates* value) override {
    *value = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Value(IInspectable** value) override {
    if (HRESULT hr = faults.Check("get_Value")) return hr;
    *value = nullptr;
    if (!hasValue) return S_OK;
    return qp::Make<StringValue>(value_).CopyTo(value);
  }
  HRESULT STDMETHODCALLTYPE TrySetValue(IInspectable* value, boolean* succeeded) override {
    if (HRESULT hr = faults.Check("TrySetValue")) return hr;
    std::u16string text = ValueText(value);
    bool ok = type == PrintOptionType_Text;
    for (const auto& item : items) ok = ok || item.first == text;
    *succeeded = ok;
    if (ok) Set(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DisplayName(HSTRING value) override {
    name = Text(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) override {
    *value = MakeHString(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddItem(HSTRING itemId, HSTRING displayName) override {
    if (HRESULT hr = faults.Check("AddItem")) return hr;
    items.emplace_back(Text(itemId), Text(displayName));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_MaxCharacters(UINT32 value) override {
    if (HRESULT hr = faults.Check("put_MaxCharacters")) return hr;
    maxCharacters = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_MaxCharacters(UINT32* value) override {
    *value = maxCharacters;
    return S_OK;
  }

  void Set(const std::u16string& text) {
    value_ = text;
    hasValue = true;
  }
  std::u16string Value() const { return value_; }

  std::u16string id;
  std::u16string name;
  PrintOptionType type;
  std::vector<std::pair<std::u16string, std::u16string>> items;
  std::u16string errorText;
  int errorTextWrites = 0;
  PrintOptionStates state = PrintOptionStates_None;
  UINT32 maxCharacters = 0;
  bool hasValue = false;
  Faults faults;

 private:
  std::u16string value_;
};

class OptionMap final : public qp::RuntimeClass<IMapView<HSTRING, IPrintOptionDetails*>> {
 public:
  explicit OptionMap(std::map<std::u16string, qp::ComPtr<Option>>* options) : options_(options) {}
  HRESULT STDMETHODCALLTYPE Lookup(HSTRING key, IPrintOptionDetails** value) override {
    *value = nullptr;
    auto it = options_->find(Text(key));
    if (it == options_->end()) return E_BOUNDS;
    return it->second->QueryInterface(IID_PPV_ARGS(value));
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    *size = static_cast<UINT32>(options_->size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HasKey(HSTRING key, boolean* found) override {
    *found = options_->count(Text(key)) != 0;
    return S_OK;
  }
  QP_FAKE_OPTION_MAP_REST

 private:
  std::map<std::u16string, qp::ComPtr<Option>>* options_;
};

// A print task's option details: its options by id, the displayed list, and the two
// events (handlers kept while registered).
class OptionDetails final : public qp::RuntimeClass<IPrintTaskOptionDetails, IPrintTaskOptionsCoreUIConfiguration> {
 public:
  HRESULT STDMETHODCALLTYPE get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) override {
    if (HRESULT hr = faults.Check("get_Options")) return hr;
    return qp::Make<OptionMap>(&options).CopyTo(value);
  }
  HRESULT STDMETHODCALLTYPE CreateItemListOption(HSTRING optionId, HSTRING displayName,
                                                 IPrintOptionDetails** itemList) override {
    if (HRESULT hr = faults.Check("CreateItemListOption:" + Narrow(Text(optionId)))) return hr;
    auto option = qp::Make<Option>(Text(optionId), Text(displayName), PrintOptionType_ItemList);
    option->faults = faults;  // a fault named on the details reaches the options made here
    options[option->id] = option;
    return option->QueryInterface(IID_PPV_ARGS(itemList));
  }
  HRESULT STDMETHODCALLTYPE CreateTextOption(HSTRING optionId, HSTRING displayName,
                                             IPrintOptionDetails** textOption) override {
    if (HRESULT hr = faults.Check("CreateTextOption")) return hr;
    auto option = qp::Make<Option>(Text(optionId), Text(displayName), PrintOptionType_Text);
    option->faults = faults;  // a fault named on the details reaches the options made here
    options[option->id] = option;
    return option->QueryInterface(IID_PPV_ARGS(textOption));
  }
  HRESULT STDMETHODCALLTYPE add_OptionChanged(
      ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>* handler,
      EventRegistrationToken* token) override {
    if (HRESULT hr = faults.Check("add_OptionChanged")) return hr;
    token->value = nextToken++;
    optionChanged[token->value] = handler;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_OptionChanged(EventRegistrationToken token) override {
    removed.push_back("OptionChanged");
    return optionChanged.erase(token.value) ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE add_BeginValidation(ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>* handler,
                                                EventRegistrationToken* token) override {
    if (HRESULT hr = faults.Check("add_BeginValidation")) return hr;
    token->value = nextToken++;
    beginValidation[token->value] = handler;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_BeginValidation(EventRegistrationToken token) override {
    removed.push_back("BeginValidation");
    return beginValidation.erase(token.value) ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>** value) override {
    if (HRESULT hr = faults.Check("get_DisplayedOptions")) return hr;
    return displayed.CopyTo(value);
  }

  // Adds an option with a value, as the set-up would have made it.
  qp::ComPtr<Option> Add(const std::u16string& id, const std::u16string& value,
                         PrintOptionType type = PrintOptionType_ItemList) {
    auto option = qp::Make<Option>(id, u"", type);
    option->Set(value);
    options[id] = option;
    return option;
  }

  // The scaling options' values, each option added when it is not there yet.
  void SetScaling(const std::u16string& mode, const std::u16string& percent, const std::u16string& border) {
    for (auto [id, value, type] : {std::tuple{u"qpScaleMode", mode, PrintOptionType_ItemList},
                                   std::tuple{u"qpScalePercent", percent, PrintOptionType_Text},
                                   std::tuple{u"qpPageBorder", border, PrintOptionType_ItemList}}) {
      auto it = options.find(id);
      if (it == options.end())
        Add(id, value, type);
      else
        it->second->Set(value);
    }
  }

  static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

  std::map<std::u16string, qp::ComPtr<Option>> options;
  qp::ComPtr<StringVector> displayed = qp::Make<StringVector>();
  std::map<int64_t, qp::ComPtr<ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>>>
      optionChanged;
  std::map<int64_t, qp::ComPtr<ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>>> beginValidation;
  std::vector<std::string> removed;
  int64_t nextToken = 1;
  Faults faults;
};

class OptionChangedArgs final : public qp::RuntimeClass<IPrintTaskOptionChangedEventArgs> {
 public:
  // A null id when nullId is set.
  explicit OptionChangedArgs(std::u16string id, bool nullId = false) : id_(std::move(id)), null_(nullId) {}
  HRESULT STDMETHODCALLTYPE get_OptionId(IInspectable** value) override {
    *value = nullptr;
    if (null_) return S_OK;
    return qp::Make<StringValue>(id_).CopyTo(value);
  }

 private:
  std::u16string id_;
  bool null_;
};

// One preview page as the preview target received it.
struct DeliveredPage {
  UINT32 jobPage;
  FLOAT dpiX, dpiY;
  qp_test::Pixels pixels;
};

// The print system's document package target for the preview: hands out itself as the
// DXGI preview target and keeps what it was given, pixels included.
class PreviewTarget final : public qp::RuntimeClass<IPrintDocumentPackageTarget, IPrintPreviewDxgiPackageTarget> {
 public:
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override {
    *target = nullptr;
    if (FAILED(packageTargetResult)) return packageTargetResult;
    if (!(type == ID_PREVIEWPACKAGETARGET_DXGI)) return E_INVALIDARG;
    return QueryInterface(riid, target);
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetJobPageCount(PageCountType type, UINT32 count) override {
    std::lock_guard<std::mutex> hold(mutex);
    ++pageCountCalls;
    countType = type;
    jobPageCount = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) override {
    if (FAILED(drawPageResult)) return drawPageResult;
    DeliveredPage page{jobPageNumber, dpiX, dpiY, {}};
    if (!qp::graphics::ReadSurfacePixels(pageImage, page.pixels.width, page.pixels.height, page.pixels.bgra))
      return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex);
    pages.push_back(std::move(page));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InvalidatePreview() override {
    std::lock_guard<std::mutex> hold(mutex);
    ++invalidations;
    return S_OK;
  }

  std::vector<UINT32> DrawnOrder() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<UINT32> order;
    for (const DeliveredPage& page : pages) order.push_back(page.jobPage);
    return order;
  }

  std::mutex mutex;
  HRESULT packageTargetResult = S_OK;
  HRESULT drawPageResult = S_OK;
  std::vector<DeliveredPage> pages;
  int invalidations = 0;
  int pageCountCalls = 0;
  UINT32 jobPageCount = 0;
  PageCountType countType = IntermediatePageCount;
};

}  // namespace fakes
