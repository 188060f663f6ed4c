// Showing or hiding "qpScalePercent", as the option handling last asked for.
#include "base/trace_log.h"
#include "dialog/scaling_options.h"
#include "options/custom_option.h"
#include "session/deferred_ui_work.h"

using ABI::Windows::Foundation::Collections::IVector;
using ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreUIConfiguration;

HRESULT UpdatePercentVisibility(ScalingOptions& options) {
  const PercentVisibility request = options.percentVisibilityRequest.load();
  if (request == PercentVisibility::None) return S_OK;
  try {
    qp::ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
    ThrowIfFailed(options.optionDetails.As(&ui));
    qp::ComPtr<IVector<HSTRING>> displayed;
    ThrowIfFailed(ui->get_DisplayedOptions(&displayed));

    HStringReference percentId(kScalePercentOption.id);
    UINT32 percentIndex = 0;
    boolean percentFound = false;
    ThrowIfFailed(displayed->IndexOf(percentId.Get(), &percentIndex, &percentFound));
    if (request == PercentVisibility::Hide && percentFound) ThrowIfFailed(displayed->RemoveAt(percentIndex));
    if (request == PercentVisibility::Show && !percentFound) {
      // The percentage belongs right after the option before its place, the mode option.
      HStringReference previousId(CustomOptionAt(kScalePercentOption.position - 1)->id);
      UINT32 previousIndex = 0;
      boolean previousFound = false;
      ThrowIfFailed(displayed->IndexOf(previousId.Get(), &previousIndex, &previousFound));
      // Kept for a later poll.
      if (!previousFound) return E_UNEXPECTED;
      ThrowIfFailed(displayed->InsertAt(previousIndex + 1, percentId.Get()));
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
