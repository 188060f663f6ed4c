// The activation factory (or the statics) of a Windows Runtime class, named by the SDK's
// RuntimeClass_ constant, as WRL's GetActivationFactory gets it.
#pragma once

#include "base/failure.h"
#include "base/wide_text.h"
#include "platform/com/comptr.h"
#include "platform/com/roapi.h"

// Raises Failure with RoGetActivationFactory's HRESULT.
template <class Factory>
qp::ComPtr<Factory> GetActivationFactory(const WCHAR* runtimeClassName) {
  HStringReference className(AsU16cstr(runtimeClassName));
  qp::ComPtr<Factory> factory;
  ThrowIfFailed(RoGetActivationFactory(className.Get(), IID_PPV_ARGS(&factory)));
  return factory;
}
