#include "settings/option_values.h"

#include "base/winrt_names.h"
#include "settings/option_ids.h"
#include "settings/parse_percent.h"

qp::ComPtr<IPrintOptionDetails> LookupOption(IPrintTaskOptionDetails* optionDetails, const char16_t* optionId) {
  if (!optionDetails) throw Failure{E_POINTER};
  qp::ComPtr<IMapView<HSTRING, IPrintOptionDetails*>> options;
  ThrowIfFailed(optionDetails->get_Options(&options));
  HStringReference id(optionId);
  qp::ComPtr<IPrintOptionDetails> option;
  ThrowIfFailed(options->Lookup(id.Get(), &option));
  if (!option) throw Failure{E_UNEXPECTED};
  return option;
}

WideString OptionValueText(IPrintOptionDetails* option) {
  if (!option) throw Failure{E_POINTER};
  qp::ComPtr<IInspectable> value;
  ThrowIfFailed(option->get_Value(&value));
  // An option that has no value yet is reported like one that cannot be read.
  if (!value) throw Failure{E_UNEXPECTED};
  qp::ComPtr<IPropertyValue> property;
  ThrowIfFailed(value.As(&property));
  HStringOwner text;
  ThrowIfFailed(property->GetString(text.Put()));
  return text.Text();
}

bool ScalingFromOptionTexts(WideView modeText, WideView percentText, RenderScaling& scaling) {
  RenderScaling read;
  if (!ScaleModeFromText(modeText, read.mode)) return false;
  // Fit and actual draw at 100 % whatever the percentage option shows.
  if (read.mode == Custom) read.percentValid = ParsePercent(percentText, read.percent);
  scaling = read;
  return true;
}

bool PageBorderOn(IPrintTaskOptionDetails* optionDetails) {
  return OptionValueText(LookupOption(optionDetails, kPageBorderOptionId).Get()) == u"on";
}
