// Showing or hiding "qpScalePercent", as the option handling last asked for.
#include "session/deferred_ui_work.h"
#include "settings/scaling_options.h"
#include "settings/trace_log.h"

HRESULT UpdatePercentVisibility(ScalingOptions& options) {
  const LONG request = InterlockedCompareExchange(&options.percentVisibilityRequest, 0, 0);
  if (request == 0) return S_OK;
  try {
    qp::ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
    ThrowIfFailed(options.optionDetails.As(&ui));
    qp::ComPtr<IVector<HSTRING>> displayed;
    ThrowIfFailed(ui->get_DisplayedOptions(&displayed));

    HStringReference percentId(u"qpScalePercent");
    UINT32 percentIndex = 0;
    boolean percentFound = false;
    ThrowIfFailed(displayed->IndexOf(percentId.Get(), &percentIndex, &percentFound));
    if (request == 1 && percentFound) ThrowIfFailed(displayed->RemoveAt(percentIndex));
    if (request == 2 && !percentFound) {
      HStringReference modeId(u"qpScaleMode");
      UINT32 modeIndex = 0;
      boolean modeFound = false;
      ThrowIfFailed(displayed->IndexOf(modeId.Get(), &modeIndex, &modeFound));
      // Kept for a later poll: the percentage belongs right after the mode option.
      if (!modeFound) return E_UNEXPECTED;
      ThrowIfFailed(displayed->InsertAt(modeIndex + 1, percentId.Get()));
    }
  } catch (...) {
    return HResultFromCaught();
  }
  // A newer request stored meanwhile stays for the next poll.
  InterlockedCompareExchange(&options.percentVisibilityRequest, 0, request);
  TraceEvent(u"ui-percent-visibility", request == 2 ? u"visible" : u"hidden", u"", S_OK);
  return S_OK;
}
