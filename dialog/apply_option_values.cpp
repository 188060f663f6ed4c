#include "dialog/apply_option_values.h"

#include "base/trace_log.h"
#include "dialog/scaling_options.h"
#include "options/custom_option.h"
#include "options/option_values.h"
#include "settings/render_scaling.h"
#include "settings/scaling_settings.h"

using ABI::Windows::Graphics::Printing::OptionDetails::IPrintOptionDetails;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails;

namespace {

// Clears the record's applying flag on every way out of a run.
class ApplyingGuard {
 public:
  explicit ApplyingGuard(std::atomic<bool>& flag) : flag_(flag) {}
  ~ApplyingGuard() { flag_.store(false); }
  ApplyingGuard(const ApplyingGuard&) = delete;
  ApplyingGuard& operator=(const ApplyingGuard&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

HRESULT ApplyOptionValues(ScalingOptions& options) {
  bool idle = false;
  if (!options.applying.compare_exchange_strong(idle, true)) return S_OK;
  ApplyingGuard guard(options.applying);
  try {
    IPrintTaskOptionDetails* details = options.optionDetails.Get();
    // The three options are looked up first, then their values read, in the same order.
    qp::ComPtr<IPrintOptionDetails> modeOption = LookupOption(details, kScaleModeOption);
    qp::ComPtr<IPrintOptionDetails> percentOption = LookupOption(details, kScalePercentOption);
    qp::ComPtr<IPrintOptionDetails> orientationOption = LookupOption(details, kOrientationOption);
    const WideString modeText = OptionValueText(modeOption.Get());
    const WideString percentText = OptionValueText(percentOption.Get());
    const WideString orientationText = OptionValueText(orientationOption.Get());

    RenderScaling scaling;
    if (!ScalingFromOptionTexts(modeText, percentText, scaling)) return E_INVALIDARG;

    options.percentVisibilityRequest.store(scaling.mode == Custom ? PercentVisibility::Show : PercentVisibility::Hide);

    scaling.pageBorder = ReadPageBorder(details);

    const HRESULT scaled = options.documentSource->SetScaling(scaling);
    HRESULT oriented = S_OK;
    // With "manual" the user sets the orientation with the dialog's own option.
    if (orientationText == kOrientationAuto) oriented = options.documentSource->ApplyAutoOrientation();
    const HRESULT result = FAILED(oriented) ? oriented : scaled;

    TraceEvent(u"refresh", modeText.c_str(), percentText.c_str(), result);
    if (FAILED(result)) return result;

    const WideString* errorText = &options.invalidPercentMessage;
    static const WideString noError;
    if (scaling.percentValid) {
      SaveScalingSettings(modeText, percentText, orientationText, scaling.pageBorder);
      errorText = &noError;
    }

    HStringReference error(*errorText);
    percentOption->put_ErrorText(error.Get());
    return result;
  } catch (...) {
    HRESULT hr = HResultFromCaught();
    TraceEvent(u"refresh-failed", nullptr, nullptr, hr);
    return hr;
  }
}
