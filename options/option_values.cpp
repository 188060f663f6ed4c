#include "options/option_values.h"

#include "settings/parse_percent.h"

using ABI::Windows::Foundation::IPropertyValue;
using ABI::Windows::Foundation::Collections::IMapView;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails;

WideString ReadOptionText(IPrintTaskOptionDetails* optionDetails, const CustomOption& option) {
  qp::ComPtr<IPrintOptionDetails> found;
  return ReadOptionText(optionDetails, option, found);
}

WideString ReadOptionText(IPrintTaskOptionDetails* optionDetails, const CustomOption& option,
                          qp::ComPtr<IPrintOptionDetails>& found) {
  if (!optionDetails) throw Failure{E_POINTER};
  qp::ComPtr<IMapView<HSTRING, IPrintOptionDetails*>> options;
  ThrowIfFailed(optionDetails->get_Options(&options));
  HStringReference id(option.id);
  found.Reset();
  ThrowIfFailed(options->Lookup(id.Get(), &found));
  if (!found) throw Failure{E_UNEXPECTED};

  qp::ComPtr<IInspectable> value;
  ThrowIfFailed(found->get_Value(&value));
  // An option that has no value yet is reported like one that cannot be read.
  if (!value) throw Failure{E_UNEXPECTED};
  qp::ComPtr<IPropertyValue> property;
  ThrowIfFailed(value.As(&property));
  HStringOwner text;
  ThrowIfFailed(property->GetString(text.Put()));
  return text.Text();
}

bool ReadScalingOptions(IPrintTaskOptionDetails* optionDetails, ScalingOptionValues& values) {
  values.modeText = ReadOptionText(optionDetails, kScaleModeOption);
  values.percentText = ReadOptionText(optionDetails, kScalePercentOption, values.percentOption);
  values.scaling = RenderScaling{};
  RenderScaling read;
  if (!ScaleModeFromText(values.modeText, read.mode)) return false;
  // Fit and actual draw at 100 % whatever the percentage option shows.
  if (read.mode == Custom) read.percentValid = ParsePercent(values.percentText, read.percent);
  values.scaling = read;
  return true;
}

bool ReadPageBorder(IPrintTaskOptionDetails* optionDetails) {
  return ReadOptionText(optionDetails, kPageBorderOption) == kPageBorderOn;
}
