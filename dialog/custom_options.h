// The library's four custom print options: their creation with the host's texts and
// the saved defaults, their place among the displayed options, and the handlers that
// report their changes.
#pragma once

#include <vector>

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "document/document_source.h"
#include "platform/com/comptr.h"

class ScalingOptions;

// Where each display text stands in the host's array of option labels.
struct OptionLabel {
  enum : size_t {
    Mode,            // the scaling mode option
    Fit,             // its items
    Actual,
    Custom,
    Percent,         // the percentage option
    InvalidPercent,  // the percentage option's error text
    Orientation,     // the orientation option
    Auto,            // its items
    Manual,
    Unused,          // present, never read
    PageBorder,      // the page border option
    BorderOff,       // its items
    BorderOn,
    Count
  };
};

// Gets the task's option details and binds the custom options to them. Never raises;
// a failure is traced once ("init-failed" or "bind-failed") and returned.
HRESULT InitFromTaskOptions(ScalingOptions& options, DocumentSource* documentSource,
                            IPrintTaskOptionsCore* taskOptions, bool fitByDefault,
                            const std::vector<WideString>& optionLabels);
// Creates the options, sets their defaults, lays out the displayed options, registers
// the option handlers and hands the option details to the document source. Never raises.
HRESULT BindCustomOptions(ScalingOptions& options, DocumentSource* documentSource,
                          IPrintTaskOptionDetails* optionDetails, bool fitByDefault,
                          const std::vector<WideString>& optionLabels);
// A string property value holding a copy of text. Raises Failure.
qp::ComPtr<IInspectable> BoxString(const char16_t* text);
