#include "settings/option_values.h"

#include "platform/printing/printing.h"

qp::ComPtr<IPrintOptionDetails> LookupOption(IPrintTaskOptionDetails* optionDetails, const WCHAR* optionId) {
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
