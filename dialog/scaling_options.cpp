#include "dialog/scaling_options.h"

ScalingOptions::~ScalingOptions() {
  if (optionDetails) {
    if (optionChangedSubscribed) optionDetails->remove_OptionChanged(optionChangedToken);
    if (beginValidationSubscribed) optionDetails->remove_BeginValidation(beginValidationToken);
  }
}
