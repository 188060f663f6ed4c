#include "dialog/custom_options.h"

#include "base/activation_factory.h"
#include "base/failure.h"
#include "dialog/print_task_handlers.h"
#include "dialog/scaling_options.h"
#include "dialog/task_presets.h"
#include "settings/option_ids.h"
#include "settings/scaling_settings.h"
#include "settings/trace_log.h"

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

qp::ComPtr<IPrintCustomItemListOptionDetails> CreateListOption(IPrintTaskOptionDetails* details, const char16_t* id,
                                                               const WideString& displayName) {
  HStringReference idText(id);
  HStringReference nameText(displayName);
  // The new option comes as its class's default interface; AddItem is on another one.
  qp::ComPtr<IPrintOptionDetails> created;
  ThrowIfFailed(details->CreateItemListOption(idText.Get(), nameText.Get(), &created));
  qp::ComPtr<IPrintCustomItemListOptionDetails> option;
  ThrowIfFailed(created.As(&option));
  return option;
}

void AddItem(IPrintCustomItemListOptionDetails* option, const char16_t* value, const WideString& displayName) {
  HStringReference valueText(value);
  HStringReference nameText(displayName);
  ThrowIfFailed(option->AddItem(valueText.Get(), nameText.Get()));
}

void InsertAt(IVector<HSTRING>* list, UINT32 index, const char16_t* id) {
  HStringReference text(id);
  ThrowIfFailed(list->InsertAt(index, text.Get()));
}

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
  try {
    qp::ComPtr<IPrintTaskOptionDetailsStatic> statics = GetActivationFactory<IPrintTaskOptionDetailsStatic>(
        RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails);

    step = u"get-task-options";
    qp::ComPtr<IPrintTaskOptionDetails> optionDetails;
    ThrowIfFailed(statics->GetFromPrintTaskOptions(taskOptions, &optionDetails));

    step = u"bind-custom-options";
    // BindCustomOptions traces its own failures.
    return BindCustomOptions(options, documentSource, optionDetails.Get(), fitByDefault, optionLabels);
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    TraceEvent(u"init-failed", step, u"", hr);
    return hr;
  }
}

HRESULT BindCustomOptions(ScalingOptions& options, DocumentSource* documentSource,
                          IPrintTaskOptionDetails* optionDetails, bool fitByDefault,
                          const std::vector<WideString>& optionLabels) {
  const char16_t* step = u"create-mode";
  try {
    if (optionLabels.size() < OptionLabel::Count) throw Failure{E_INVALIDARG};
    options.documentSource = documentSource;
    options.optionDetails = optionDetails;
    options.invalidPercentMessage = optionLabels[OptionLabel::InvalidPercent];

    step = u"create-mode";
    options.modeOption = CreateListOption(optionDetails, kScaleModeOptionId, optionLabels[OptionLabel::Mode]);

    step = u"add-mode-items";
    AddItem(options.modeOption.Get(), u"fit", optionLabels[OptionLabel::Fit]);
    AddItem(options.modeOption.Get(), u"actual", optionLabels[OptionLabel::Actual]);
    AddItem(options.modeOption.Get(), u"custom", optionLabels[OptionLabel::Custom]);

    step = u"set-mode-default";
    const ScalingSettings saved = LoadScalingSettings(fitByDefault);
    SetDefault(options.modeOption, saved.mode);

    step = u"create-orientation";
    options.orientationOption =
        CreateListOption(optionDetails, kOrientationOptionId, optionLabels[OptionLabel::Orientation]);
    AddItem(options.orientationOption.Get(), u"auto", optionLabels[OptionLabel::Auto]);
    AddItem(options.orientationOption.Get(), u"manual", optionLabels[OptionLabel::Manual]);
    SetDefault(options.orientationOption, saved.orientation);

    step = u"create-page-border";
    options.pageBorderOption =
        CreateListOption(optionDetails, kPageBorderOptionId, optionLabels[OptionLabel::PageBorder]);
    AddItem(options.pageBorderOption.Get(), u"off", optionLabels[OptionLabel::BorderOff]);
    AddItem(options.pageBorderOption.Get(), u"on", optionLabels[OptionLabel::BorderOn]);
    const WideString path = SettingsFilePath();
    const bool borderOn = !path.empty() && GetPrivateProfileIntW(AsWcstr(u"Scaling"), AsWcstr(u"PageBorder"), 0, AsWcstr(path)) != 0;
    SetDefault(options.pageBorderOption, WideString(borderOn ? u"on" : u"off"));

    step = u"create-percent";
    {
      HStringReference idText(kScalePercentOptionId);
      HStringReference nameText(optionLabels[OptionLabel::Percent]);
      qp::ComPtr<IPrintOptionDetails> created;
      ThrowIfFailed(optionDetails->CreateTextOption(idText.Get(), nameText.Get(), &created));
      ThrowIfFailed(created.As(&options.percentOption));
    }

    step = u"set-percent-default";
    SetDefault(options.percentOption, saved.percent);

    step = u"configure-percent";
    {
      qp::ComPtr<IPrintOptionDetails> percentDetails;
      ThrowIfFailed(options.percentOption.As(&percentDetails));
      percentDetails->put_State(PrintOptionStates_Enabled);
      // The limit comes after the default, which may be longer than what a user may type.
      ThrowIfFailed(options.percentOption->put_MaxCharacters(8));
    }

    step = u"get-ui-options";
    qp::ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
    ThrowIfFailed(optionDetails->QueryInterface(IID_PPV_ARGS(&ui)));
    qp::ComPtr<IVector<HSTRING>> displayed;
    ThrowIfFailed(ui->get_DisplayedOptions(&displayed));

    step = u"display-mode";
    ThrowIfFailed(displayed->Clear());
    AddStandardDisplayedOptions(displayed.Get());
    {
      qp::ComPtr<IStandardPrintTaskOptionsStatic> standard = GetActivationFactory<IStandardPrintTaskOptionsStatic>(
          RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions);
      HStringOwner orientationId;
      ThrowIfFailed(standard->get_Orientation(orientationId.Put()));
      options.orientationOptionId = orientationId.Text();
    }
    {
      HStringReference orientationId(options.orientationOptionId);
      UINT32 index = 0;
      boolean found = false;
      ThrowIfFailed(displayed->IndexOf(orientationId.Get(), &index, &found));
      if (found) ThrowIfFailed(displayed->RemoveAt(index));
    }
    InsertAt(displayed.Get(), 0, kOrientationOptionId);
    InsertAt(displayed.Get(), 1, options.orientationOptionId.c_str());
    InsertAt(displayed.Get(), 2, kScaleModeOptionId);

    step = u"display-percent";
    const bool custom = saved.mode == u"custom";
    if (custom) InsertAt(displayed.Get(), 3, kScalePercentOptionId);
    InsertAt(displayed.Get(), custom ? 4 : 3, kPageBorderOptionId);

    // Throws bad_weak_ptr when the record is not under shared ownership.
    std::shared_ptr<ScalingOptions> self = options.shared_from_this();

    {
      auto handler = MakeOptionChangedHandler(self);
      if (!handler) throw Failure{E_OUTOFMEMORY};
      step = u"subscribe-option-changed";
      ThrowIfFailed(optionDetails->add_OptionChanged(handler.Get(), &options.optionChangedToken));
      options.optionChangedSubscribed = true;
    }
    {
      auto handler = MakeBeginValidationHandler(self);
      if (!handler) throw Failure{E_OUTOFMEMORY};
      step = u"subscribe-validation";
      ThrowIfFailed(optionDetails->add_BeginValidation(handler.Get(), &options.beginValidationToken));
      options.beginValidationSubscribed = true;
    }

    step = u"store-options-for-rendering";
    ThrowIfFailed(documentSource->SetOptionDetails(optionDetails));

    TraceEvent(u"init-success", u"fit-or-custom", u"", S_OK);
    return S_OK;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    TraceEvent(u"bind-failed", step, u"", hr);
    return hr;
  }
}
