// Reading the custom options' values from the print dialog: the one reading used by
// applying the values and by the re-reading before each drawing.
#pragma once

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "options/custom_option.h"
#include "platform/com/comptr.h"
#include "settings/render_scaling.h"

// The option's current value as text (the chosen item's value, or the text). Raises
// Failure when the options map cannot be obtained or does not hold the option, or when
// it has no value or one that is not a text.
WideString ReadOptionText(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails,
                          const CustomOption& option);
// The same, with the dialog's option itself put into found, for a caller that then sets
// its error text.
WideString ReadOptionText(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails,
                          const CustomOption& option,
                          qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails>& found);

// The texts of the scaling mode and percentage options, and the scaling they stand for.
struct ScalingOptionValues {
  WideString modeText;
  WideString percentText;
  // The dialog's percentage option, which shows the error text of an invalid one.
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails> percentOption;
  RenderScaling scaling;  // without the page border, which ReadPageBorder reads
};

// Reads the mode option, then the percentage option, into values; false for a mode text
// that is none of the mode's items, with values.scaling fresh. Only "custom" reads the
// percentage; one that does not parse leaves 100 % marked invalid. Raises Failure as
// ReadOptionText does.
bool ReadScalingOptions(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails,
                        ScalingOptionValues& values);
// Whether the page border option is "on". Raises Failure as ReadOptionText does.
bool ReadPageBorder(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails);
