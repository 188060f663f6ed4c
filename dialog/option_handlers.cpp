// OnOptionChanged and OnBeginValidation: the dialog reports an option change or is
// about to validate; both apply the custom options' values.
#include "base/failure.h"
#include "base/trace_log.h"
#include "dialog/apply_option_values.h"
#include "dialog/print_task_handlers.h"
#include "dialog/scaling_options.h"
#include "options/custom_option.h"
#include "platform/com/callback.h"

using ABI::Windows::Foundation::IPropertyValue;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionChangedEventArgs;
using ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails;

qp::ComPtr<OptionChangedHandler> MakeOptionChangedHandler(std::weak_ptr<ScalingOptions> options) {
  return qp::Callback<OptionChangedHandler>(
      [options = std::move(options)](IPrintTaskOptionDetails*, IPrintTaskOptionChangedEventArgs* args) {
        return OnOptionChanged(options, args);
      });
}

qp::ComPtr<BeginValidationHandler> MakeBeginValidationHandler(std::weak_ptr<ScalingOptions> options) {
  return qp::Callback<BeginValidationHandler>(
      [options = std::move(options)](IPrintTaskOptionDetails*, IInspectable*) { return OnBeginValidation(options); });
}

HRESULT OnOptionChanged(const std::weak_ptr<ScalingOptions>& options, IPrintTaskOptionChangedEventArgs* args) {
  try {
    if (!args) throw Failure{E_POINTER};
    qp::ComPtr<IInspectable> idObject;
    ThrowIfFailed(args->get_OptionId(&idObject));
    if (!idObject) return S_OK;
    qp::ComPtr<IPropertyValue> idValue;
    ThrowIfFailed(idObject.As(&idValue));
    HStringOwner idText;
    ThrowIfFailed(idValue->GetString(idText.Put()));
    const WideString id = idText.Text();

    // Every reported change is traced, before anything is decided.
    TraceEvent(u"option-changed", id.c_str(), u"", S_OK);

    std::shared_ptr<ScalingOptions> record = options.lock();
    if (!record) return S_OK;
    if (FindCustomOption(id) || id == record->orientationOptionId) return ApplyOptionValues(*record);
    return S_OK;
  } catch (...) {
    return HResultFromCaught();
  }
}

HRESULT OnBeginValidation(const std::weak_ptr<ScalingOptions>& options) {
  std::shared_ptr<ScalingOptions> record = options.lock();
  if (!record) return S_OK;
  return ApplyOptionValues(*record);
}
