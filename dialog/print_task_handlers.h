// The five handlers the library hands to the print system. Each handler object answers
// IUnknown and its own delegate interface only, counts references atomically, and
// owns what its body needs; the bodies are exposed for tests.
#pragma once

#include <memory>

#include "base/state.h"
#include "base/winrt_names.h"
#include "dialog/request_contexts.h"
#include "platform/com/comptr.h"

class ScalingOptions;

using PrintTaskRequestedHandler =
    ABI::Windows::Foundation::ITypedEventHandler<ABI::Windows::Graphics::Printing::PrintManager*,
                                                 ABI::Windows::Graphics::Printing::PrintTaskRequestedEventArgs*>;
using PrintTaskCompletedHandler =
    ABI::Windows::Foundation::ITypedEventHandler<ABI::Windows::Graphics::Printing::PrintTask*,
                                                 ABI::Windows::Graphics::Printing::PrintTaskCompletedEventArgs*>;
using OptionChangedHandler = ABI::Windows::Foundation::ITypedEventHandler<
    ABI::Windows::Graphics::Printing::OptionDetails::PrintTaskOptionDetails*,
    ABI::Windows::Graphics::Printing::OptionDetails::PrintTaskOptionChangedEventArgs*>;
using BeginValidationHandler = ABI::Windows::Foundation::ITypedEventHandler<
    ABI::Windows::Graphics::Printing::OptionDetails::PrintTaskOptionDetails*, IInspectable*>;

// Handler objects, one reference owned by the result; empty when memory runs out.
qp::ComPtr<PrintTaskRequestedHandler> MakePrintTaskRequestedHandler(TaskRequestContext context);
qp::ComPtr<ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedHandler> MakeSourceRequestedHandler(
    SourceRequestContext context);
qp::ComPtr<PrintTaskCompletedHandler> MakeTaskCompletedHandler(std::shared_ptr<State> state);
qp::ComPtr<OptionChangedHandler> MakeOptionChangedHandler(std::weak_ptr<ScalingOptions> options);
qp::ComPtr<BeginValidationHandler> MakeBeginValidationHandler(std::weak_ptr<ScalingOptions> options);

// The bodies. Each returns an HRESULT and lets no exception escape.
HRESULT OnPrintTaskRequested(const TaskRequestContext& context,
                             ABI::Windows::Graphics::Printing::IPrintTaskRequestedEventArgs* args);
HRESULT OnSourceRequested(const SourceRequestContext& context,
                          ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedArgs* args);
HRESULT OnTaskCompleted(State& state, ABI::Windows::Graphics::Printing::IPrintTaskCompletedEventArgs* args);
HRESULT OnOptionChanged(const std::weak_ptr<ScalingOptions>& options,
                        ABI::Windows::Graphics::Printing::OptionDetails::IPrintTaskOptionChangedEventArgs* args);
HRESULT OnBeginValidation(const std::weak_ptr<ScalingOptions>& options);
