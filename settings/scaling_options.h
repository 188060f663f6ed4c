// ScalingOptions: the per-print-task record that binds the four custom options of the
// dialog to the print task's option details and to the document source.
#pragma once

#include <memory>

#include "document/document_source.h"
#include "platform/com/comptr.h"
#include "platform/printing/printing.h"
#include "platform/win32/win32.h"
#include "session/wide_text.h"

// Held by shared ownership; enable_shared_from_this is the weak reference to itself
// from which the option handlers get theirs.
class ScalingOptions : public std::enable_shared_from_this<ScalingOptions> {
 public:
  ScalingOptions() = default;
  ScalingOptions(const ScalingOptions&) = delete;
  ScalingOptions& operator=(const ScalingOptions&) = delete;
  // Unregisters whatever option handlers the set-up registered, then releases the rest.
  ~ScalingOptions();

  qp::ComPtr<IPrintTaskOptionDetails> optionDetails;
  qp::ComPtr<IPrintCustomItemListOptionDetails> modeOption;
  qp::ComPtr<IPrintCustomTextOptionDetails> percentOption;
  qp::ComPtr<IPrintCustomItemListOptionDetails> orientationOption;
  qp::ComPtr<IPrintCustomItemListOptionDetails> pageBorderOption;
  qp::ComPtr<DocumentSource> documentSource;
  EventRegistrationToken optionChangedToken{};
  EventRegistrationToken beginValidationToken{};
  bool optionChangedSubscribed = false;
  bool beginValidationSubscribed = false;
  // The only fields written while handlers may run; interlocked access only.
  volatile LONG applying = 0;
  volatile LONG percentVisibilityRequest = 0;  // 0 none, 1 hide, 2 show
  WideString invalidPercentMessage;
  WideString orientationOptionId;
};
