// The library's four custom print options: their creation with the host's texts and
// the saved defaults, their place among the displayed options, and the handlers that
// report their changes.
#pragma once

#include <vector>

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "document/document_source.h"
#include "options/custom_option.h"
#include "platform/com/comptr.h"

class ScalingOptions;

// Gets the task's option details and binds the custom options to them. Never raises;
// a failure is traced once ("init-failed" or "bind-failed") and returned.
HRESULT InitFromTaskOptions(ScalingOptions& options, DocumentSource* documentSource,
                            ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore* taskOptions, bool fitByDefault,
                            const std::vector<WideString>& optionLabels);
// Creates the options, sets their defaults, lays out the displayed options, registers
// the option handlers and hands the option details to the document source. Never raises.
HRESULT BindCustomOptions(ScalingOptions& options, DocumentSource* documentSource,
                          ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails* optionDetails,
                          bool fitByDefault, const std::vector<WideString>& optionLabels);
// A string property value holding a copy of text. Raises Failure.
qp::ComPtr<IInspectable> BoxString(const char16_t* text);
