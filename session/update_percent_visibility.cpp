// Showing or hiding "qpScalePercent", as the option handling last asked for.
#include "dialog/scaling_options.h"
#include "session/deferred_ui_work.h"
#include "settings/option_ids.h"
#include "settings/trace_log.h"

HRESULT UpdatePercentVisibility(ScalingOptions& options) {
  const PercentVisibility request = options.percentVisibilityRequest.load();
  if (request == PercentVisibility::None) return S_OK;
  try {
    qp::ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
    ThrowIfFailed(options.optionDetails.As(&ui));
    qp::ComPtr<IVector<HSTRING>> displayed;
    ThrowIfFailed(ui->get_DisplayedOptions(&displayed));

    HStringReference percentId(kScalePercentOptionId);
    UINT32 percentIndex = 0;
    boolean percentFound = false;
    ThrowIfFailed(displayed->IndexOf(percentId.Get(), &percentIndex, &percentFound));
    if (request == PercentVisibility::Hide && percentFound) ThrowIfFailed(displayed->RemoveAt(percentIndex));
    if (request == PercentVisibility::Show && !percentFound) {
      HStringReference modeId(kScaleModeOptionId);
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
  PercentVisibility carriedOut = request;
  options.percentVisibilityRequest.compare_exchange_strong(carriedOut, PercentVisibility::None);
  TraceEvent(u"ui-percent-visibility", request == PercentVisibility::Show ? u"visible" : u"hidden", u"", S_OK);
  return S_OK;
}
