#include "options/option_values.h"

#include "settings/parse_percent.h"

using ABI::Windows::Foundation::IPropertyValue;
using ABI::Windows::Foundation::Collections::IMapView;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails;

qp::ComPtr<IPrintOptionDetails> LookupOption(IPrintTaskOptionDetails* optionDetails, const CustomOption& option) {
  if (!optionDetails) throw Failure{E_POINTER};
  qp::ComPtr<IMapView<HSTRING, IPrintOptionDetails*>> options;
  ThrowIfFailed(optionDetails->get_Options(&options));
  HStringReference id(option.id);
  qp::ComPtr<IPrintOptionDetails> found;
  ThrowIfFailed(options->Lookup(id.Get(), &found));
  if (!found) throw Failure{E_UNEXPECTED};
  return found;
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

bool ReadScalingOptions(IPrintTaskOptionDetails* optionDetails, ScalingOptionValues& values) {
  values.modeText = OptionValueText(LookupOption(optionDetails, kScaleModeOption).Get());
  values.percentOption = LookupOption(optionDetails, kScalePercentOption);
  values.percentText = OptionValueText(values.percentOption.Get());
  values.scaling = RenderScaling{};
  return ScalingFromOptionTexts(values.modeText, values.percentText, values.scaling);
}

bool ReadPageBorder(IPrintTaskOptionDetails* optionDetails) {
  return OptionValueText(LookupOption(optionDetails, kPageBorderOption).Get()) == kPageBorderOn;
}
