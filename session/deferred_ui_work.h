// Work asked for on the print system's threads and carried out on the host's thread by
// every QP_PollPrint, in this order.
#pragma once

#include "platform/com/base.h"

class ScalingOptions;
class DocumentSource;

// Shows or hides "qpScalePercent" as the options last asked for.
HRESULT UpdatePercentVisibility(ScalingOptions& options);
// Redraws stale preview pages, or the page on display, or invalidates the preview.
// RPC_E_WRONG_THREAD off the session's owner thread.
HRESULT RefreshPreviewOnUiThread(DocumentSource& source);
