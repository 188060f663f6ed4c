// Work asked for on the print system's threads and carried out on the host's thread by
// every QP_PollPrint, in this order.
#pragma once

#include "platform/com/base.h"

class ScalingOptions;

// Shows or hides "qpScalePercent" as the options last asked for. The other work, the
// preview refresh, is the document source's own (DocumentSource::RefreshPreview).
HRESULT UpdatePercentVisibility(ScalingOptions& options);
