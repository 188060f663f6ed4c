#include "platform/printing/task_options.h"

#include "platform/com/activation.h"
#include "platform/printing/printing.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/standard_option_ids.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {
namespace {

// The options the dialog shows before the application says otherwise.
std::vector<std::u16string> DefaultDisplayedOptions() {
  return {kCopiesOptionId, kOrientationOptionId, kMediaSizeOptionId, kColorModeOptionId};
}

}  // namespace

TaskOptions::TaskOptions(const PrinterModel& model)
    : model_(model),
      settings_(std::make_shared<TaskSettings>()),
      displayed_(Make<StringVector>(DefaultDisplayedOptions())),
      ranges_(Make<PageRangeVector>()),
      rangeOptions_(Make<PageRangeOptions>()),
      details_(Make<OptionDetails>(settings_, displayed_, ranges_, model)) {}

HRESULT TaskOptions::QueryInterface(REFIID riid, void** ppv) {
  QP_QUERY_FAULT_POINT(riid, ppv);
  return QueryOwn(riid, ppv);
}

HRESULT TaskOptions::QueryOwn(REFIID riid, void** ppv) {
  if (riid == __uuidof(IPrintTaskOptions2) && !model_.hasTaskOptions2) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return RuntimeClass::QueryInterface(riid, ppv);
}

PrintPageDescription TaskOptions::Describe() const {
  PrintMediaSize media;
  PrintOrientation orientation;
  std::string customPaper;
  {
    std::lock_guard guard(settings_->lock);
    media = settings_->mediaSize;
    orientation = settings_->orientation;
    customPaper = settings_->customPaper;
  }
  return DescribePage(model_, media, orientation, customPaper);
}

const PaperSize& TaskOptions::Paper() const {
  std::lock_guard guard(settings_->lock);
  return FindPaper(model_, settings_->mediaSize, settings_->customPaper);
}

HRESULT TaskOptions::GetPageDescription(UINT32 jobPageNumber, PrintPageDescription* description) {
  if (!description) return E_POINTER;
  QP_FAULT_POINT("IPrintTaskOptionsCore::GetPageDescription", nullptr);
  *description = Describe();  // every page of the job has the task's paper
  return S_OK;
}

#define QP_SETTING(Name, Type, field, Interface)                   \
  HRESULT TaskOptions::put_##Name(Type value) {                     \
    QP_FAULT_POINT(#Interface "::put_" #Name, nullptr);             \
    std::lock_guard guard(settings_->lock);                         \
    settings_->field = value;                                       \
    return S_OK;                                                    \
  }                                                                 \
  HRESULT TaskOptions::get_##Name(Type* value) {                    \
    if (!value) return E_POINTER;                                   \
    QP_FAULT_POINT(#Interface "::get_" #Name, nullptr);             \
    std::lock_guard guard(settings_->lock);                         \
    *value = settings_->field;                                      \
    return S_OK;                                                    \
  }
QP_SETTING(Orientation, PrintOrientation, orientation, IPrintTaskOptionsCoreProperties)
QP_SETTING(Duplex, PrintDuplex, duplex, IPrintTaskOptionsCoreProperties)
#undef QP_SETTING

HRESULT TaskOptions::put_MediaSize(PrintMediaSize value) {
  QP_FAULT_POINT("IPrintTaskOptionsCoreProperties::put_MediaSize", nullptr);
  std::lock_guard guard(settings_->lock);
  settings_->mediaSize = value;
  settings_->customPaper.clear();  // a size set by number names no custom paper
  return S_OK;
}

HRESULT TaskOptions::get_MediaSize(PrintMediaSize* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintTaskOptionsCoreProperties::get_MediaSize", nullptr);
  std::lock_guard guard(settings_->lock);
  *value = settings_->mediaSize;
  return S_OK;
}

// The settings the stand-in's printers do not have.
#define QP_UNSUPPORTED_SETTING(Name, Type)                                                                   \
  HRESULT TaskOptions::put_##Name(Type) { QP_NOT_SUPPORTED("IPrintTaskOptionsCoreProperties::put_" #Name); } \
  HRESULT TaskOptions::get_##Name(Type*) { QP_NOT_SUPPORTED("IPrintTaskOptionsCoreProperties::get_" #Name); }
QP_UNSUPPORTED_SETTING(MediaType, PrintMediaType)
QP_UNSUPPORTED_SETTING(PrintQuality, PrintQuality)
QP_UNSUPPORTED_SETTING(ColorMode, PrintColorMode)
QP_UNSUPPORTED_SETTING(Collation, PrintCollation)
QP_UNSUPPORTED_SETTING(Staple, PrintStaple)
QP_UNSUPPORTED_SETTING(HolePunch, PrintHolePunch)
QP_UNSUPPORTED_SETTING(Binding, PrintBinding)
#undef QP_UNSUPPORTED_SETTING

HRESULT TaskOptions::get_MinCopies(UINT32*) { QP_NOT_SUPPORTED("IPrintTaskOptionsCoreProperties::get_MinCopies"); }
HRESULT TaskOptions::get_MaxCopies(UINT32*) { QP_NOT_SUPPORTED("IPrintTaskOptionsCoreProperties::get_MaxCopies"); }

HRESULT TaskOptions::put_NumberOfCopies(UINT32 value) {
  QP_FAULT_POINT("IPrintTaskOptionsCoreProperties::put_NumberOfCopies", nullptr);
  if (value == 0) return E_INVALIDARG;
  std::lock_guard guard(settings_->lock);
  settings_->copies = value;
  return S_OK;
}

HRESULT TaskOptions::get_NumberOfCopies(UINT32* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintTaskOptionsCoreProperties::get_NumberOfCopies", nullptr);
  std::lock_guard guard(settings_->lock);
  *value = settings_->copies;
  return S_OK;
}

HRESULT TaskOptions::get_DisplayedOptions(IVector<HSTRING>** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions", nullptr);
  return displayed_.CopyTo(value);
}

HRESULT TaskOptions::get_PageRangeOptions(IPrintPageRangeOptions** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTaskOptions2::get_PageRangeOptions", nullptr);
  return rangeOptions_.CopyTo(value);
}

HRESULT TaskOptions::get_CustomPageRanges(IVector<PrintPageRange*>** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  QP_FAULT_POINT("IPrintTaskOptions2::get_CustomPageRanges", nullptr);
  return ranges_.CopyTo(value);
}

HRESULT TaskOptions::GetRuntimeClassName(HSTRING* className) {
  return NewHString(u"Windows.Graphics.Printing.PrintTaskOptions", className);
}

TaskPresets TaskOptions::Presets() const {
  TaskPresets presets;
  {
    std::lock_guard guard(settings_->lock);
    presets.orientation = settings_->orientation;
    presets.copies = settings_->copies;
    presets.mediaSize = settings_->mediaSize;
    presets.duplex = settings_->duplex;
  }
  PageRangeOptions::Choices choices = rangeOptions_->Read();
  presets.allowAllPages = choices.allowAllPages;
  presets.allowCurrentPage = choices.allowCurrentPage;
  presets.allowCustomSetOfPages = choices.allowCustomSetOfPages;
  presets.customPageRanges = ranges_->Ranges();
  return presets;
}

TaskOptions* TaskOptionsOf(IUnknown* options) {
  // Any interface of the options object leads to it; nothing is queried, so that a
  // failure injected into the application's queries is not used up here.
  return options ? dynamic_cast<TaskOptions*>(options) : nullptr;
}

namespace {

class OptionDetailsStatic final : public activation::FactoryObject<IPrintTaskOptionDetailsStatic> {
 public:
  HRESULT STDMETHODCALLTYPE GetFromPrintTaskOptions(IPrintTaskOptionsCore* printTaskOptions,
                                                    IPrintTaskOptionDetails** printTaskOptionDetails) override {
    if (!printTaskOptionDetails) return E_POINTER;
    *printTaskOptionDetails = nullptr;
    QP_FAULT_POINT("IPrintTaskOptionDetailsStatic::GetFromPrintTaskOptions", nullptr);
    if (!printTaskOptions) return E_INVALIDARG;
    TaskOptions* options = TaskOptionsOf(printTaskOptions);
    if (!options || !options->Details()) return E_INVALIDARG;
    return options->Details()->QueryOwn(IID_PPV_ARGS(printTaskOptionDetails));
  }
};

HRESULT GetOptionDetailsStatic(REFIID riid, void** factory) {
  ComPtr<OptionDetailsStatic> object = Make<OptionDetailsStatic>();
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(riid, factory);
}

activation::RuntimeClassRegistrar registrar(
    RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails, GetOptionDetailsStatic);

}  // namespace
}  // namespace qp::printing
