// Reading the custom options' values from the print dialog: the one reading used by
// applying the values and by the re-reading before each drawing.
#pragma once

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "options/custom_option.h"
#include "platform/com/comptr.h"
#include "settings/render_scaling.h"

// The dialog's option of the given description. Raises Failure when the options map
// cannot be obtained or does not hold the option.
qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails> LookupOption(
    ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails,
    const CustomOption& option);
// The option's current value as text (the chosen item's value, or the text). Raises
// Failure when it has no value or one that is not a text.
WideString OptionValueText(ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails* option);
// The scaling that a mode text and a percentage text stand for; false for a mode text
// that is none of the mode's items. Only "custom" reads the percentage; one that does not
// parse leaves 100 % marked invalid.
bool ScalingFromOptionTexts(WideView modeText, WideView percentText, RenderScaling& scaling);

// The texts of the scaling mode and percentage options, and the scaling they stand for.
struct ScalingOptionValues {
  WideString modeText;
  WideString percentText;
  // The dialog's percentage option, which shows the error text of an invalid one.
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails> percentOption;
  RenderScaling scaling;  // without the page border, which ReadPageBorder reads
};

// Looks up and reads the mode option, then the percentage option, into values, and turns
// them into values.scaling with ScalingFromOptionTexts, whose answer it returns (false
// leaves values.scaling fresh). Raises Failure as LookupOption and OptionValueText do.
bool ReadScalingOptions(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails,
                        ScalingOptionValues& values);
// Whether the page border option is "on". Raises Failure as LookupOption and OptionValueText do.
bool ReadPageBorder(ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails);
