// Reading the print dialog's option values, shared by applying the values and by the
// re-reading before each drawing.
#pragma once

#include "platform/com/comptr.h"
#include "session/wide_text.h"

struct IPrintTaskOptionDetails;
struct IPrintOptionDetails;

// The option with that id. Raises Failure when the options map cannot be obtained or
// does not hold the id.
qp::ComPtr<IPrintOptionDetails> LookupOption(IPrintTaskOptionDetails* optionDetails, const WCHAR* optionId);
// The option's current value as text (the selected item's id, or the text). Raises
// Failure when there is no value or it is not a text.
WideString OptionValueText(IPrintOptionDetails* option);
