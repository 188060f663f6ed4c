#include "dialog/custom_options.h"

#include "base/activation_factory.h"
#include "base/failure.h"
#include "base/trace_log.h"
#include "dialog/print_task_handlers.h"
#include "dialog/scaling_options.h"
#include "dialog/task_presets.h"
#include "settings/render_scaling.h"
#include "settings/scaling_settings.h"

using ABI::Windows::Foundation::Collections::IVector;
using ABI::Windows::Foundation::IPropertyValueStatics;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreUIConfiguration;
using ABI::Windows::Graphics::Printing::IStandardPrintTaskOptionsStatic;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomItemListOptionDetails;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetailsStatic;
using ABI::Windows::Graphics::Printing::OptionDetails::PrintOptionStates_Enabled;

namespace {

// A default the option does not take (an item it does not have) is E_INVALIDARG.
void SetDefault(IPrintOptionDetails* option, const char16_t* value) {
  qp::ComPtr<IInspectable> boxed = BoxString(value);
  boolean taken = false;
  ThrowIfFailed(option->TrySetValue(boxed.Get(), &taken));
  if (!taken) throw Failure{E_INVALIDARG};
}

template <class Option>
void SetDefault(const qp::ComPtr<Option>& option, const WideString& value) {
  qp::ComPtr<IPrintOptionDetails> details;
  ThrowIfFailed(option.As(&details));
  SetDefault(details.Get(), value.c_str());
}

qp::ComPtr<IPrintCustomItemListOptionDetails> CreateListOption(IPrintTaskOptionDetails* details,
                                                               const CustomOption& description,
                                                               const std::vector<WideString>& labels) {
  HStringReference idText(description.id);
  HStringReference nameText(labels[description.label]);
  // The new option comes as its class's default interface; AddItem is on another one.
  qp::ComPtr<IPrintOptionDetails> created;
  ThrowIfFailed(details->CreateItemListOption(idText.Get(), nameText.Get(), &created));
  qp::ComPtr<IPrintCustomItemListOptionDetails> option;
  ThrowIfFailed(created.As(&option));
  return option;
}

// The description's items, in its order.
void AddItems(IPrintCustomItemListOptionDetails* option, const CustomOption& description,
              const std::vector<WideString>& labels) {
  for (const OptionItem& item : description.items) {
    HStringReference valueText(item.value);
    HStringReference nameText(labels[item.label]);
    ThrowIfFailed(option->AddItem(valueText.Get(), nameText.Get()));
  }
}

void InsertAt(IVector<HSTRING>* list, UINT32 index, const char16_t* id) {
  HStringReference text(id);
  ThrowIfFailed(list->InsertAt(index, text.Get()));
}

// Runs steps, which keep step naming the one under way; a failure is traced once as
// failureEvent with that name, and returned.
template <class Steps>
HRESULT RunTracedSteps(const char16_t* failureEvent, const char16_t*& step, Steps&& steps) {
  try {
    return steps();
  } catch (...) {
    const HRESULT hr = HResultFromCaught();
    TraceEvent(failureEvent, step, u"", hr);
    return hr;
  }
}

// The steps of BindCustomOptions on one record, each naming itself in step.
class CustomOptionSetUp {
 public:
  CustomOptionSetUp(ScalingOptions& options, IPrintTaskOptionDetails* details, const std::vector<WideString>& labels,
                    const char16_t*& step)
      : options_(options), details_(details), labels_(labels), step_(step) {}

  // "create-mode", "add-mode-items", "set-mode-default"; the saved choices are read
  // for the last of them.
  ScalingSettings CreateModeOption(bool fitByDefault) {
    step_ = u"create-mode";
    options_.modeOption = CreateListOption(details_, kScaleModeOption, labels_);
    step_ = u"add-mode-items";
    AddItems(options_.modeOption.Get(), kScaleModeOption, labels_);
    step_ = u"set-mode-default";
    ScalingSettings saved = LoadScalingSettings(fitByDefault);
    SetDefault(options_.modeOption, saved.mode);
    return saved;
  }

  void CreateOrientationOption(const ScalingSettings& saved) {
    step_ = u"create-orientation";
    options_.orientationOption = CreateListOption(details_, kOrientationOption, labels_);
    AddItems(options_.orientationOption.Get(), kOrientationOption, labels_);
    SetDefault(options_.orientationOption, saved.orientation);
  }

  void CreatePageBorderOption() {
    step_ = u"create-page-border";
    options_.pageBorderOption = CreateListOption(details_, kPageBorderOption, labels_);
    AddItems(options_.pageBorderOption.Get(), kPageBorderOption, labels_);
    SetDefault(options_.pageBorderOption, WideString(LoadSavedPageBorder() ? kPageBorderOn : kPageBorderOff));
  }

  // "create-percent", "set-percent-default", "configure-percent".
  void CreatePercentOption(const ScalingSettings& saved) {
    step_ = u"create-percent";
    {
      HStringReference idText(kScalePercentOption.id);
      HStringReference nameText(labels_[kScalePercentOption.label]);
      qp::ComPtr<IPrintOptionDetails> created;
      ThrowIfFailed(details_->CreateTextOption(idText.Get(), nameText.Get(), &created));
      ThrowIfFailed(created.As(&options_.percentOption));
    }
    step_ = u"set-percent-default";
    SetDefault(options_.percentOption, saved.percent);
    step_ = u"configure-percent";
    qp::ComPtr<IPrintOptionDetails> percentDetails;
    ThrowIfFailed(options_.percentOption.As(&percentDetails));
    percentDetails->put_State(PrintOptionStates_Enabled);
    // The limit comes after the default, which may be longer than what a user may type.
    ThrowIfFailed(options_.percentOption->put_MaxCharacters(kScalePercentOption.maxCharacters));
  }

  // "get-ui-options", "display-mode", "display-percent": the standard options, then ours
  // in front in their places, the dialog's own orientation moved among them.
  void LayOutDisplayedOptions(bool customMode) {
    step_ = u"get-ui-options";
    qp::ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
    ThrowIfFailed(details_->QueryInterface(IID_PPV_ARGS(&ui)));
    qp::ComPtr<IVector<HSTRING>> displayed;
    ThrowIfFailed(ui->get_DisplayedOptions(&displayed));

    step_ = u"display-mode";
    ThrowIfFailed(displayed->Clear());
    AddStandardDisplayedOptions(displayed.Get());
    options_.orientationOptionId = StandardOrientationId();
    {
      HStringReference orientationId(options_.orientationOptionId);
      UINT32 index = 0;
      boolean found = false;
      ThrowIfFailed(displayed->IndexOf(orientationId.Get(), &index, &found));
      if (found) ThrowIfFailed(displayed->RemoveAt(index));
    }
    UINT32 index = 0;
    for (size_t position = 0; position < kFrontPositions; ++position) {
      if (position == kStandardOrientationPosition) {
        InsertAt(displayed.Get(), index++, options_.orientationOptionId.c_str());
        continue;
      }
      const CustomOption& option = *CustomOptionAt(position);
      if (option.shown == OptionShown::InCustomMode && !customMode) continue;
      InsertAt(displayed.Get(), index++, option.id);
      if (&option == &kScaleModeOption) step_ = u"display-percent";
    }
  }

  // "subscribe-option-changed", "subscribe-validation". Raises bad_weak_ptr when the
  // record is not under shared ownership.
  void SubscribeToChanges() {
    std::shared_ptr<ScalingOptions> self = options_.shared_from_this();
    {
      auto handler = MakeOptionChangedHandler(self);
      if (!handler) throw Failure{E_OUTOFMEMORY};
      step_ = u"subscribe-option-changed";
      ThrowIfFailed(details_->add_OptionChanged(handler.Get(), &options_.optionChangedToken));
      options_.optionChangedSubscribed = true;
    }
    {
      auto handler = MakeBeginValidationHandler(self);
      if (!handler) throw Failure{E_OUTOFMEMORY};
      step_ = u"subscribe-validation";
      ThrowIfFailed(details_->add_BeginValidation(handler.Get(), &options_.beginValidationToken));
      options_.beginValidationSubscribed = true;
    }
  }

 private:
  // The id of the dialog's own orientation option.
  static WideString StandardOrientationId() {
    qp::ComPtr<IStandardPrintTaskOptionsStatic> standard = GetActivationFactory<IStandardPrintTaskOptionsStatic>(
        RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions);
    HStringOwner orientationId;
    ThrowIfFailed(standard->get_Orientation(orientationId.Put()));
    return orientationId.Text();
  }

  ScalingOptions& options_;
  IPrintTaskOptionDetails* const details_;
  const std::vector<WideString>& labels_;
  const char16_t*& step_;
};

}  // namespace

qp::ComPtr<IInspectable> BoxString(const char16_t* text) {
  qp::ComPtr<IPropertyValueStatics> statics =
      GetActivationFactory<IPropertyValueStatics>(RuntimeClass_Windows_Foundation_PropertyValue);
  HStringReference value(text);
  qp::ComPtr<IInspectable> boxed;
  ThrowIfFailed(statics->CreateString(value.Get(), &boxed));
  return boxed;
}

HRESULT InitFromTaskOptions(ScalingOptions& options, DocumentSource* documentSource,
                            IPrintTaskOptionsCore* taskOptions, bool fitByDefault,
                            const std::vector<WideString>& optionLabels) {
  const char16_t* step = u"activation-factory";
  return RunTracedSteps(u"init-failed", step, [&] {
    qp::ComPtr<IPrintTaskOptionDetailsStatic> statics = GetActivationFactory<IPrintTaskOptionDetailsStatic>(
        RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails);

    step = u"get-task-options";
    qp::ComPtr<IPrintTaskOptionDetails> optionDetails;
    ThrowIfFailed(statics->GetFromPrintTaskOptions(taskOptions, &optionDetails));

    step = u"bind-custom-options";
    // BindCustomOptions traces its own failures.
    return BindCustomOptions(options, documentSource, optionDetails.Get(), fitByDefault, optionLabels);
  });
}

HRESULT BindCustomOptions(ScalingOptions& options, DocumentSource* documentSource,
                          IPrintTaskOptionDetails* optionDetails, bool fitByDefault,
                          const std::vector<WideString>& optionLabels) {
  const char16_t* step = u"create-mode";
  return RunTracedSteps(u"bind-failed", step, [&] {
    if (optionLabels.size() < OptionLabel::Count) throw Failure{E_INVALIDARG};
    options.documentSource = documentSource;
    options.optionDetails = optionDetails;
    options.invalidPercentMessage = optionLabels[kScalePercentOption.errorLabel];

    CustomOptionSetUp setUp(options, optionDetails, optionLabels, step);
    const ScalingSettings saved = setUp.CreateModeOption(fitByDefault);
    setUp.CreateOrientationOption(saved);
    setUp.CreatePageBorderOption();
    setUp.CreatePercentOption(saved);
    setUp.LayOutDisplayedOptions(saved.mode == ScaleModeText(Custom));
    setUp.SubscribeToChanges();

    step = u"store-options-for-rendering";
    ThrowIfFailed(documentSource->SetOptionDetails(optionDetails));

    TraceEvent(u"init-success", u"fit-or-custom", u"", S_OK);
    return S_OK;
  });
}
