// ScalingOptions: the per-print-task record that binds the four custom options of the
// dialog to the print task's option details and to the document source.
#pragma once

#include <atomic>
#include <memory>

#include "base/wide_text.h"
#include "base/winrt_names.h"
#include "document/document_source.h"
#include "platform/com/comptr.h"
#include "platform/win32/win32.h"

// What the host's thread is to do with "qpScalePercent" at its next poll.
enum class PercentVisibility : int32_t { None = 0, Hide = 1, Show = 2 };

// Held by shared ownership; enable_shared_from_this is the weak reference to itself
// from which the option handlers get theirs.
class ScalingOptions : public std::enable_shared_from_this<ScalingOptions> {
 public:
  ScalingOptions() = default;
  ScalingOptions(const ScalingOptions&) = delete;
  ScalingOptions& operator=(const ScalingOptions&) = delete;
  // Unregisters whatever option handlers the set-up registered, then releases the rest.
  ~ScalingOptions();

  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionDetails> optionDetails;
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomItemListOptionDetails> modeOption;
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomTextOptionDetails> percentOption;
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomItemListOptionDetails> orientationOption;
  qp::ComPtr<ABI::Windows::Graphics::Printing::OptionDetails::IPrintCustomItemListOptionDetails> pageBorderOption;
  qp::ComPtr<DocumentSource> documentSource;
  EventRegistrationToken optionChangedToken{};
  EventRegistrationToken beginValidationToken{};
  bool optionChangedSubscribed = false;
  bool beginValidationSubscribed = false;
  // The only fields written while handlers may run.
  std::atomic<bool> applying{false};  // while ApplyOptionValues runs on this record
  std::atomic<PercentVisibility> percentVisibilityRequest{PercentVisibility::None};
  WideString invalidPercentMessage;
  WideString orientationOptionId;
};
