#include <algorithm>

#include "platform/printing/printing.h"
#include "platform/printing/property_values.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/standard_option_ids.h"
#include "platform/printing/task_options.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {

PrintOption::PrintOption(Kind kind, std::u16string id, std::u16string displayName,
                         std::vector<std::pair<std::u16string, std::u16string>> items, Binding binding)
    : kind_(kind), id_(std::move(id)), binding_(std::move(binding)), displayName_(std::move(displayName)),
      items_(std::move(items)) {}

HRESULT PrintOption::QueryInterface(REFIID riid, void** ppv) {
  QP_QUERY_FAULT_POINT(riid, ppv);
  return QueryOwn(riid, ppv);
}

HRESULT PrintOption::QueryOwn(REFIID riid, void** ppv) {
  // Each kind of option answers only the interfaces of its kind.
  const bool custom = kind_ == Kind::CustomItemList || kind_ == Kind::CustomText;
  if ((riid == __uuidof(IPrintCustomOptionDetails) && !custom) ||
      (riid == __uuidof(IPrintCustomItemListOptionDetails) && kind_ != Kind::CustomItemList) ||
      (riid == __uuidof(IPrintCustomTextOptionDetails) && kind_ != Kind::CustomText)) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return RuntimeClass::QueryInterface(riid, ppv);
}

HRESULT PrintOption::get_OptionId(HSTRING* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintOptionDetails::get_OptionId", id_.c_str());
  return NewHString(id_, value);
}

HRESULT PrintOption::get_OptionType(PrintOptionType* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintOptionDetails::get_OptionType", id_.c_str());
  switch (kind_) {
    case Kind::CustomItemList:
    case Kind::StandardItemList: *value = PrintOptionType_ItemList; break;
    case Kind::CustomText:
    case Kind::StandardText: *value = PrintOptionType_Text; break;
    case Kind::StandardNumber: *value = PrintOptionType_Number; break;
  }
  return S_OK;
}

HRESULT PrintOption::put_ErrorText(HSTRING value) {
  QP_FAULT_POINT("IPrintOptionDetails::put_ErrorText", id_.c_str());
  std::lock_guard guard(lock_);
  errorText_ = TextOf(value);
  return S_OK;
}

HRESULT PrintOption::get_ErrorText(HSTRING* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintOptionDetails::get_ErrorText", id_.c_str());
  std::lock_guard guard(lock_);
  return NewHString(errorText_, value);
}

HRESULT PrintOption::put_State(PrintOptionStates value) {
  QP_FAULT_POINT("IPrintOptionDetails::put_State", id_.c_str());
  std::lock_guard guard(lock_);
  state_ = value;
  return S_OK;
}

HRESULT PrintOption::get_State(PrintOptionStates* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintOptionDetails::get_State", id_.c_str());
  std::lock_guard guard(lock_);
  *value = state_;
  return S_OK;
}

std::u16string PrintOption::CurrentValue() const {
  if (binding_.read) return binding_.read();
  if (value_) return *value_;
  // An item list shows its first item until another is chosen.
  if (kind_ == Kind::CustomItemList && !items_.empty()) return items_.front().first;
  return {};
}

HRESULT PrintOption::get_Value(IInspectable** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintOptionDetails::get_Value", id_.c_str());
  std::u16string text;
  {
    std::lock_guard guard(lock_);
    text = CurrentValue();
  }
  ComPtr<IInspectable> boxed;
  if (kind_ == Kind::StandardNumber) {
    UINT32 number = 0;
    for (char16_t c : text) number = number * 10 + (c - u'0');
    boxed = BoxUInt32(number);
  } else {
    boxed = BoxString(text);
  }
  if (!boxed) return E_OUTOFMEMORY;
  *value = boxed.Detach();
  return S_OK;
}

bool PrintOption::Take(const std::u16string& value) {
  switch (kind_) {
    case Kind::CustomItemList: {
      bool isItem = std::any_of(items_.begin(), items_.end(), [&](auto& item) { return item.first == value; });
      if (!isItem) return false;
      value_ = value;
      return true;
    }
    case Kind::CustomText:
      value_ = value;
      return true;
    case Kind::StandardItemList: {
      bool isItem = std::any_of(items_.begin(), items_.end(), [&](auto& item) { return item.first == value; });
      return isItem && binding_.write && binding_.write(value);
    }
    case Kind::StandardNumber:
    case Kind::StandardText:
      return binding_.write && binding_.write(value);
  }
  return false;
}

HRESULT PrintOption::TrySetValue(IInspectable* value, boolean* succeeded) {
  if (!succeeded) return E_POINTER;
  *succeeded = 0;
  QP_FAULT_POINT("IPrintOptionDetails::TrySetValue", id_.c_str());
  std::optional<std::u16string> text = UnboxString(value);
  if (!text) return S_OK;  // only texts are values of these options
  std::lock_guard guard(lock_);
  *succeeded = Take(*text) ? 1 : 0;
  return S_OK;
}

bool PrintOption::UserSet(const std::u16string& value) {
  std::lock_guard guard(lock_);
  if (kind_ == Kind::CustomText && maxCharacters_ != 0 && value.size() > maxCharacters_)
    return Take(value.substr(0, maxCharacters_));
  return Take(value);
}

HRESULT PrintOption::put_DisplayName(HSTRING value) {
  QP_FAULT_POINT("IPrintCustomOptionDetails::put_DisplayName", id_.c_str());
  std::lock_guard guard(lock_);
  displayName_ = TextOf(value);
  return S_OK;
}

HRESULT PrintOption::get_DisplayName(HSTRING* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintCustomOptionDetails::get_DisplayName", id_.c_str());
  std::lock_guard guard(lock_);
  return NewHString(displayName_, value);
}

HRESULT PrintOption::AddItem(HSTRING itemId, HSTRING displayName) {
  QP_FAULT_POINT("IPrintCustomItemListOptionDetails::AddItem", id_.c_str());
  std::lock_guard guard(lock_);
  items_.emplace_back(TextOf(itemId), TextOf(displayName));
  return S_OK;
}

HRESULT PrintOption::put_MaxCharacters(UINT32 value) {
  QP_FAULT_POINT("IPrintCustomTextOptionDetails::put_MaxCharacters", id_.c_str());
  std::lock_guard guard(lock_);
  maxCharacters_ = value;
  return S_OK;
}

HRESULT PrintOption::get_MaxCharacters(UINT32* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintCustomTextOptionDetails::get_MaxCharacters", id_.c_str());
  std::lock_guard guard(lock_);
  *value = maxCharacters_;
  return S_OK;
}

OptionInfo PrintOption::Info() const {
  std::lock_guard guard(lock_);
  OptionInfo info;
  info.id = id_;
  info.custom = kind_ == Kind::CustomItemList || kind_ == Kind::CustomText;
  info.type = kind_ == Kind::StandardNumber ? PrintOptionType_Number
              : (kind_ == Kind::CustomText || kind_ == Kind::StandardText) ? PrintOptionType_Text
                                                                            : PrintOptionType_ItemList;
  info.displayName = displayName_;
  info.value = CurrentValue();
  info.items = items_;
  info.errorText = errorText_;
  info.state = state_;
  info.maxCharacters = maxCharacters_;
  return info;
}

namespace {

class OptionChangedArgs final : public RuntimeClass<IPrintTaskOptionChangedEventArgs> {
 public:
  explicit OptionChangedArgs(ComPtr<IInspectable> id) : id_(std::move(id)) {}
  HRESULT STDMETHODCALLTYPE get_OptionId(IInspectable** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    QP_FAULT_POINT("IPrintTaskOptionChangedEventArgs::get_OptionId", nullptr);
    return id_.CopyTo(value);
  }

 private:
  ComPtr<IInspectable> id_;
};

// A live view: options created after the view was taken are found too.
using OptionMap = IMapView<HSTRING, IPrintOptionDetails*>;
class OptionsMapView final : public RuntimeClass<OptionMap> {
 public:
  explicit OptionsMapView(ComPtr<OptionDetails> details) : details_(std::move(details)) {}
  HRESULT STDMETHODCALLTYPE Lookup(HSTRING key, IPrintOptionDetails** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    std::u16string id = TextOf(key);
    QP_FAULT_POINT("IMapView::Lookup", id.c_str());
    ComPtr<PrintOption> option = details_->Find(id);
    if (!option) return E_BOUNDS;
    *value = option.Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    if (!size) return E_POINTER;
    QP_FAULT_POINT("IMapView::get_Size", nullptr);
    *size = static_cast<UINT32>(details_->Infos().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HasKey(HSTRING key, boolean* found) override {
    if (!found) return E_POINTER;
    std::u16string id = TextOf(key);
    QP_FAULT_POINT("IMapView::HasKey", id.c_str());
    *found = details_->Find(id) ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Split(OptionMap** first, OptionMap** second) override {
    if (first) *first = nullptr;
    if (second) *second = nullptr;
    QP_NOT_SUPPORTED("IMapView::Split");
  }

 private:
  ComPtr<OptionDetails> details_;
};

using Items = std::vector<std::pair<std::u16string, std::u16string>>;

struct NamedValue {
  int value;
  const char16_t* name;
};
constexpr NamedValue kOrientations[] = {{PrintOrientation_Portrait, u"Portrait"},
                                        {PrintOrientation_Landscape, u"Landscape"}};
constexpr NamedValue kDuplexes[] = {{PrintDuplex_OneSided, u"OneSided"},
                                    {PrintDuplex_TwoSidedShortEdge, u"TwoSidedShortEdge"},
                                    {PrintDuplex_TwoSidedLongEdge, u"TwoSidedLongEdge"}};

template <size_t N>
Items ItemsOf(const NamedValue (&table)[N]) {
  Items items;
  for (auto& entry : table) items.emplace_back(entry.name, entry.name);
  return items;
}
template <size_t N>
std::u16string NameOf(const NamedValue (&table)[N], int value) {
  for (auto& entry : table)
    if (entry.value == value) return entry.name;
  return table[0].name;  // the printer's default: the first entry
}
template <size_t N>
int ValueOf(const NamedValue (&table)[N], const std::u16string& name) {
  for (auto& entry : table)
    if (name == entry.name) return entry.value;
  return -1;
}

std::u16string NumberText(uint64_t n) {
  std::u16string text;
  do {
    text.insert(text.begin(), char16_t(u'0' + n % 10));
    n /= 10;
  } while (n);
  return text;
}

// "1-3,5" style text of page ranges, and back.
std::u16string RangesText(const std::vector<std::pair<INT32, INT32>>& ranges) {
  std::u16string text;
  for (auto& r : ranges) {
    if (!text.empty()) text += u',';
    text += NumberText(static_cast<uint32_t>(r.first));
    if (r.second != r.first) text += u'-' + NumberText(static_cast<uint32_t>(r.second));
  }
  return text;
}
bool ParseRanges(const std::u16string& text, std::vector<std::pair<INT32, INT32>>& ranges) {
  ranges.clear();
  size_t i = 0;
  auto number = [&](INT32& out) {
    int64_t n = 0;
    size_t start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n <= 0x7FFFFFFF) n = n * 10 + (text[i++] - u'0');
    if (i == start || n < 1 || n > 0x7FFFFFFF) return false;
    out = static_cast<INT32>(n);
    return true;
  };
  while (i < text.size()) {
    INT32 first = 0, last = 0;
    if (!number(first)) return false;
    last = first;
    if (i < text.size() && text[i] == u'-') {
      ++i;
      if (!number(last) || last < first) return false;
    }
    ranges.emplace_back(first, last);
    if (i < text.size() && text[i++] != u',') return false;
  }
  return true;
}

}  // namespace

OptionDetails::OptionDetails(std::shared_ptr<TaskSettings> settings, ComPtr<StringVector> displayed,
                             ComPtr<PageRangeVector> ranges, const PrinterModel& model)
    : displayed_(std::move(displayed)) {
  using Kind = PrintOption::Kind;
  auto s = settings;
  auto add = [this](Kind kind, const char16_t* id, Items items, PrintOption::Binding binding) {
    if (ComPtr<PrintOption> option = Make<PrintOption>(kind, id, u"", std::move(items), std::move(binding)))
      options_.push_back(option);
  };
  // The papers are the printer's own, a custom one under the printer's name for it.
  Items papers;
  for (const PaperSize& paper : model.papers) papers.emplace_back(PaperItemId(paper), PaperDisplayName(paper));
  auto printer = std::make_shared<const PrinterModel>(model);
  add(Kind::StandardItemList, kMediaSizeOptionId, papers,
      {[s, printer] {
         std::lock_guard g(s->lock);
         return PaperItemId(FindPaper(*printer, s->mediaSize, s->customPaper));
       },
       [s, printer](const std::u16string& v) {
         for (const PaperSize& paper : printer->papers) {
           if (PaperItemId(paper) != v) continue;
           std::lock_guard g(s->lock);
           s->mediaSize = paper.mediaSize;
           s->customPaper = paper.mediaSize == PrintMediaSize_PrinterCustom ? paper.printerName : std::string();
           return true;
         }
         return false;
       }});
  add(Kind::StandardItemList, kOrientationOptionId, ItemsOf(kOrientations),
      {[s] {
         std::lock_guard g(s->lock);
         return NameOf(kOrientations, s->orientation);
       },
       [s](const std::u16string& v) {
         std::lock_guard g(s->lock);
         s->orientation = static_cast<PrintOrientation>(ValueOf(kOrientations, v));
         return true;
       }});
  Items sides;
  for (PrintDuplex duplex : model.duplexes) sides.emplace_back(NameOf(kDuplexes, duplex), NameOf(kDuplexes, duplex));
  add(Kind::StandardItemList, kDuplexOptionId, sides,
      {[s] {
         std::lock_guard g(s->lock);
         return NameOf(kDuplexes, s->duplex);
       },
       [s](const std::u16string& v) {
         std::lock_guard g(s->lock);
         s->duplex = static_cast<PrintDuplex>(ValueOf(kDuplexes, v));
         return true;
       }});
  add(Kind::StandardNumber, kCopiesOptionId, {},
      {[s] {
         std::lock_guard g(s->lock);
         return NumberText(s->copies);
       },
       [s, maxCopies = model.maxCopies](const std::u16string& v) {
         uint32_t n = 0;
         if (v.empty() || v.size() > 3) return false;
         for (char16_t c : v) {
           if (c < u'0' || c > u'9') return false;
           n = n * 10 + (c - u'0');
         }
         if (n < 1 || n > maxCopies) return false;
         std::lock_guard g(s->lock);
         s->copies = n;
         return true;
       }});
  add(Kind::StandardItemList, kColorModeOptionId,
      Items{{u"Color", u"Color"}, {u"Grayscale", u"Grayscale"}, {u"Monochrome", u"Monochrome"}},
      {[s] {
         std::lock_guard g(s->lock);
         return s->colorMode;
       },
       [s](const std::u16string& v) {
         std::lock_guard g(s->lock);
         s->colorMode = v;
         return true;
       }});
  if (model.hasStandardOptionsStatic3 && ranges) {
    ComPtr<PageRangeVector> r = ranges;
    add(Kind::StandardText, kCustomPageRangesOptionId, {},
        {[r] { return RangesText(r->Ranges()); },
         [r](const std::u16string& v) {
           std::vector<std::pair<INT32, INT32>> parsed;
           if (!ParseRanges(v, parsed)) return false;
           r->Replace(parsed);
           return true;
         }});
  }
}

HRESULT OptionDetails::QueryInterface(REFIID riid, void** ppv) {
  QP_QUERY_FAULT_POINT(riid, ppv);
  return QueryOwn(riid, ppv);
}

HRESULT OptionDetails::get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTaskOptionDetails::get_Options", nullptr);
  ComPtr<OptionsMapView> view = Make<OptionsMapView>(ComPtr<OptionDetails>(this));
  if (!view) return E_OUTOFMEMORY;
  *value = view.Detach();
  return S_OK;
}

HRESULT OptionDetails::AddCustom(PrintOption::Kind kind, HSTRING optionId, HSTRING displayName, REFIID riid,
                                 void** out) {
  std::u16string id = TextOf(optionId);
  if (id.empty()) return E_INVALIDARG;
  ComPtr<PrintOption> option = Make<PrintOption>(kind, id, TextOf(displayName));
  if (!option) return E_OUTOFMEMORY;
  {
    std::lock_guard guard(lock_);
    for (auto& existing : options_)
      if (existing->Id() == id) return E_INVALIDARG;  // ids are unique within a task
    options_.push_back(option);
  }
  return option->QueryOwn(riid, out);
}

HRESULT OptionDetails::CreateItemListOption(HSTRING optionId, HSTRING displayName, IPrintOptionDetails** itemList) {
  if (!itemList) return E_POINTER;
  *itemList = nullptr;
  std::u16string id = TextOf(optionId);
  QP_FAULT_POINT("IPrintTaskOptionDetails::CreateItemListOption", id.c_str());
  return AddCustom(PrintOption::Kind::CustomItemList, optionId, displayName, __uuidof(IPrintOptionDetails),
                   reinterpret_cast<void**>(itemList));
}

HRESULT OptionDetails::CreateTextOption(HSTRING optionId, HSTRING displayName, IPrintOptionDetails** textOption) {
  if (!textOption) return E_POINTER;
  *textOption = nullptr;
  std::u16string id = TextOf(optionId);
  QP_FAULT_POINT("IPrintTaskOptionDetails::CreateTextOption", id.c_str());
  return AddCustom(PrintOption::Kind::CustomText, optionId, displayName, __uuidof(IPrintOptionDetails),
                   reinterpret_cast<void**>(textOption));
}

HRESULT OptionDetails::add_OptionChanged(OptionChangedHandler* eventHandler, EventRegistrationToken* eventCookie) {
  QP_FAULT_POINT("IPrintTaskOptionDetails::add_OptionChanged", nullptr);
  return optionChanged_.Add(eventHandler, eventCookie);
}

HRESULT OptionDetails::remove_OptionChanged(EventRegistrationToken eventCookie) {
  QP_FAULT_POINT("IPrintTaskOptionDetails::remove_OptionChanged", nullptr);
  return optionChanged_.Remove(eventCookie);
}

HRESULT OptionDetails::add_BeginValidation(BeginValidationHandler* eventHandler, EventRegistrationToken* eventCookie) {
  QP_FAULT_POINT("IPrintTaskOptionDetails::add_BeginValidation", nullptr);
  return beginValidation_.Add(eventHandler, eventCookie);
}

HRESULT OptionDetails::remove_BeginValidation(EventRegistrationToken eventCookie) {
  QP_FAULT_POINT("IPrintTaskOptionDetails::remove_BeginValidation", nullptr);
  return beginValidation_.Remove(eventCookie);
}

HRESULT OptionDetails::get_DisplayedOptions(IVector<HSTRING>** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions", nullptr);
  return displayed_.CopyTo(value);
}

ComPtr<PrintOption> OptionDetails::Find(const std::u16string& id) const {
  std::lock_guard guard(lock_);
  for (auto& option : options_)
    if (option->Id() == id) return option;
  return nullptr;
}

std::vector<OptionInfo> OptionDetails::Infos() const {
  std::vector<ComPtr<PrintOption>> options;
  {
    std::lock_guard guard(lock_);
    options = options_;
  }
  std::vector<OptionInfo> infos;
  for (auto& option : options) infos.push_back(option->Info());
  return infos;
}

HRESULT OptionDetails::RaiseOptionChanged(const std::optional<std::u16string>& id) {
  ComPtr<IInspectable> boxed;
  if (id) boxed = BoxString(*id);
  ComPtr<OptionChangedArgs> args = Make<OptionChangedArgs>(boxed);
  if (!args) return E_OUTOFMEMORY;
  HRESULT first = S_OK;
  for (auto& handler : optionChanged_.Snapshot()) {
    HRESULT hr = handler->Invoke(this, args.Get());
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

HRESULT OptionDetails::RaiseBeginValidation() {
  HRESULT first = S_OK;
  for (auto& handler : beginValidation_.Snapshot()) {
    HRESULT hr = handler->Invoke(this, nullptr);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

void OptionDetails::ReleaseHandlers() {
  optionChanged_.Clear();
  beginValidation_.Clear();
}

}  // namespace qp::printing
