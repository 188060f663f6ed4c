// Reading the print dialog's option values, shared by applying the values and by the
// re-reading before each drawing.
#pragma once

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "platform/com/comptr.h"
#include "settings/render_scaling.h"

// The option with that id. Raises Failure when the options map cannot be obtained or
// does not hold the id.
qp::ComPtr<IPrintOptionDetails> LookupOption(IPrintTaskOptionDetails* optionDetails, const char16_t* optionId);
// The option's current value as text (the selected item's id, or the text). Raises
// Failure when there is no value or it is not a text.
WideString OptionValueText(IPrintOptionDetails* option);
// The scaling that the mode and percentage options' texts stand for, into scaling; false
// for a mode text that is none of the three, with scaling left alone. Only "custom"
// reads the percentage; one that does not parse leaves 100 % marked invalid. The page
// border is the caller's to read.
bool ScalingFromOptionTexts(WideView modeText, WideView percentText, RenderScaling& scaling);
// Whether the page border option is "on". Raises Failure as LookupOption and
// OptionValueText do.
bool PageBorderOn(IPrintTaskOptionDetails* optionDetails);
