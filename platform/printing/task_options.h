// Stand-in internal: the options of one print task (the runtime class PrintTaskOptions)
// and its option details object (PrintTaskOptionDetails), with the options the dialog
// shows: the standard ones, bound to the task's settings, and the custom ones the
// application creates.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/printing/dialog_records.h"
#include "platform/printing/event_source.h"
#include "platform/printing/page_ranges.h"
#include "platform/printing/printer_model.h"
#include "platform/printing/string_vector.h"

namespace qp::printing {

// The settings behind the standard options, shared by the options object and its
// option details.
struct TaskSettings {
  mutable std::mutex lock;
  PrintMediaSize mediaSize = PrintMediaSize_Default;
  std::string customPaper;  // with PrintMediaSize_PrinterCustom: which of the printer's papers
  PrintOrientation orientation = PrintOrientation_Default;
  PrintDuplex duplex = PrintDuplex_Default;
  UINT32 copies = 1;
  std::u16string colorMode = u"Color";
};

// One option of the dialog.
class PrintOption final : public RuntimeClass<IPrintOptionDetails, IPrintCustomOptionDetails,
                                              IPrintCustomItemListOptionDetails, IPrintCustomTextOptionDetails> {
 public:
  enum class Kind { CustomItemList, CustomText, StandardItemList, StandardNumber, StandardText };
  // For a standard option: how its value is read from and written to the task.
  struct Binding {
    std::function<std::u16string()> read;
    std::function<bool(const std::u16string&)> write;  // false: the value is not taken
  };

  PrintOption(Kind kind, std::u16string id, std::u16string displayName,
              std::vector<std::pair<std::u16string, std::u16string>> items = {}, Binding binding = {});

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT QueryOwn(REFIID riid, void** ppv);

  HRESULT STDMETHODCALLTYPE get_OptionId(HSTRING* value) override;
  HRESULT STDMETHODCALLTYPE get_OptionType(PrintOptionType* value) override;
  HRESULT STDMETHODCALLTYPE put_ErrorText(HSTRING value) override;
  HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING* value) override;
  HRESULT STDMETHODCALLTYPE put_State(PrintOptionStates value) override;
  HRESULT STDMETHODCALLTYPE get_State(PrintOptionStates* value) override;
  HRESULT STDMETHODCALLTYPE get_Value(IInspectable** value) override;
  HRESULT STDMETHODCALLTYPE TrySetValue(IInspectable* value, boolean* succeeded) override;
  HRESULT STDMETHODCALLTYPE put_DisplayName(HSTRING value) override;
  HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) override;
  HRESULT STDMETHODCALLTYPE AddItem(HSTRING itemId, HSTRING displayName) override;
  HRESULT STDMETHODCALLTYPE put_MaxCharacters(UINT32 value) override;
  HRESULT STDMETHODCALLTYPE get_MaxCharacters(UINT32* value) override;

  const std::u16string& Id() const { return id_; }
  OptionInfo Info() const;
  // What the user does in the dialog: picks an item or types a text (cut to the
  // option's MaxCharacters). False when the option cannot take it.
  bool UserSet(const std::u16string& value);

 private:
  bool Take(const std::u16string& value);  // with lock_ held
  std::u16string CurrentValue() const;     // with lock_ held

  const Kind kind_;
  const std::u16string id_;
  const Binding binding_;
  mutable std::mutex lock_;
  std::u16string displayName_;
  std::vector<std::pair<std::u16string, std::u16string>> items_;
  std::optional<std::u16string> value_;
  std::u16string errorText_;
  PrintOptionStates state_ = PrintOptionStates_Enabled;
  UINT32 maxCharacters_ = 0;
};

using OptionChangedHandler = ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>;
using BeginValidationHandler = ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>;

class OptionDetails final : public RuntimeClass<IPrintTaskOptionDetails, IPrintTaskOptionsCoreUIConfiguration> {
 public:
  OptionDetails(std::shared_ptr<TaskSettings> settings, ComPtr<StringVector> displayed,
                ComPtr<PageRangeVector> ranges, const PrinterModel& model);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT QueryOwn(REFIID riid, void** ppv) { return RuntimeClass::QueryInterface(riid, ppv); }

  HRESULT STDMETHODCALLTYPE get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) override;
  HRESULT STDMETHODCALLTYPE CreateItemListOption(HSTRING optionId, HSTRING displayName,
                                                 IPrintOptionDetails** itemList) override;
  HRESULT STDMETHODCALLTYPE CreateTextOption(HSTRING optionId, HSTRING displayName,
                                             IPrintOptionDetails** textOption) override;
  HRESULT STDMETHODCALLTYPE add_OptionChanged(OptionChangedHandler* eventHandler,
                                              EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_OptionChanged(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE add_BeginValidation(BeginValidationHandler* eventHandler,
                                                EventRegistrationToken* eventCookie) override;
  HRESULT STDMETHODCALLTYPE remove_BeginValidation(EventRegistrationToken eventCookie) override;
  HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>** value) override;

  ComPtr<PrintOption> Find(const std::u16string& id) const;
  std::vector<OptionInfo> Infos() const;
  // Raise the events on the calling thread; the first failure of the handlers, else S_OK.
  HRESULT RaiseOptionChanged(const std::optional<std::u16string>& id);
  HRESULT RaiseBeginValidation();
  size_t OptionChangedHandlerCount() const { return optionChanged_.Count(); }
  size_t BeginValidationHandlerCount() const { return beginValidation_.Count(); }
  // The dialog is gone: the handlers are let go.
  void ReleaseHandlers();

 private:
  HRESULT AddCustom(PrintOption::Kind kind, HSTRING optionId, HSTRING displayName, REFIID riid, void** out);

  ComPtr<StringVector> displayed_;
  mutable std::mutex lock_;
  std::vector<ComPtr<PrintOption>> options_;  // standard first, then custom in creation order
  EventSource<OptionChangedHandler> optionChanged_{"OptionChanged"};
  EventSource<BeginValidationHandler> beginValidation_{"BeginValidation"};
};

class TaskOptions final : public RuntimeClass<IPrintTaskOptionsCore, IPrintTaskOptionsCoreProperties,
                                              IPrintTaskOptionsCoreUIConfiguration, IPrintTaskOptions2> {
 public:
  explicit TaskOptions(const PrinterModel& model);

  // The application's queries can be failed (query_faults.h); QueryOwn is the print
  // system's own, which cannot.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT QueryOwn(REFIID riid, void** ppv);

  HRESULT STDMETHODCALLTYPE GetPageDescription(UINT32 jobPageNumber, PrintPageDescription* description) override;
  HRESULT STDMETHODCALLTYPE put_MediaSize(PrintMediaSize value) override;
  HRESULT STDMETHODCALLTYPE get_MediaSize(PrintMediaSize* value) override;
  HRESULT STDMETHODCALLTYPE put_Orientation(PrintOrientation value) override;
  HRESULT STDMETHODCALLTYPE get_Orientation(PrintOrientation* value) override;
  HRESULT STDMETHODCALLTYPE put_MediaType(PrintMediaType value) override;
  HRESULT STDMETHODCALLTYPE get_MediaType(PrintMediaType* value) override;
  HRESULT STDMETHODCALLTYPE put_PrintQuality(PrintQuality value) override;
  HRESULT STDMETHODCALLTYPE get_PrintQuality(PrintQuality* value) override;
  HRESULT STDMETHODCALLTYPE put_ColorMode(PrintColorMode value) override;
  HRESULT STDMETHODCALLTYPE get_ColorMode(PrintColorMode* value) override;
  HRESULT STDMETHODCALLTYPE put_Duplex(PrintDuplex value) override;
  HRESULT STDMETHODCALLTYPE get_Duplex(PrintDuplex* value) override;
  HRESULT STDMETHODCALLTYPE put_Collation(PrintCollation value) override;
  HRESULT STDMETHODCALLTYPE get_Collation(PrintCollation* value) override;
  HRESULT STDMETHODCALLTYPE put_Staple(PrintStaple value) override;
  HRESULT STDMETHODCALLTYPE get_Staple(PrintStaple* value) override;
  HRESULT STDMETHODCALLTYPE put_HolePunch(PrintHolePunch value) override;
  HRESULT STDMETHODCALLTYPE get_HolePunch(PrintHolePunch* value) override;
  HRESULT STDMETHODCALLTYPE put_Binding(PrintBinding value) override;
  HRESULT STDMETHODCALLTYPE get_Binding(PrintBinding* value) override;
  HRESULT STDMETHODCALLTYPE get_MinCopies(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_MaxCopies(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE put_NumberOfCopies(UINT32 value) override;
  HRESULT STDMETHODCALLTYPE get_NumberOfCopies(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>** value) override;
  HRESULT STDMETHODCALLTYPE get_PageRangeOptions(IPrintPageRangeOptions** value) override;
  HRESULT STDMETHODCALLTYPE get_CustomPageRanges(IVector<PrintPageRange*>** value) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override;

  OptionDetails* Details() const { return details_.Get(); }
  StringVector* Displayed() const { return displayed_.Get(); }
  PageRangeVector* Ranges() const { return ranges_.Get(); }
  TaskPresets Presets() const;
  PrintPageDescription Describe() const;
  // The printer's paper the task prints on now.
  const PaperSize& Paper() const;

 private:
  const PrinterModel model_;
  std::shared_ptr<TaskSettings> settings_;
  ComPtr<StringVector> displayed_;
  ComPtr<PageRangeVector> ranges_;
  ComPtr<PageRangeOptions> rangeOptions_;
  ComPtr<OptionDetails> details_;
};

// The options object behind any interface of a print task's options; null for
// objects that are not ours.
TaskOptions* TaskOptionsOf(IUnknown* options);

}  // namespace qp::printing
