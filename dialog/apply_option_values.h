// Applying the dialog's custom option values to the document source, the print task's
// orientation and the settings file.
#pragma once

#include "platform/com/base.h"

class ScalingOptions;

// One run at a time per record (a concurrent or nested call returns S_OK at once).
// Never raises; failures are traced and returned.
HRESULT ApplyOptionValues(ScalingOptions& options);
