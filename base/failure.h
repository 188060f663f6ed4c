// Failure: a failed step carries exactly one HRESULT to the nearest boundary.
#pragma once

#include <exception>

#include "platform/com/base.h"

struct Failure {
  HRESULT hr;
};

// Raises Failure for a failing HRESULT.
inline void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw Failure{hr};
}

// The HRESULT a boundary returns for the exception in flight: the Failure's code, or
// E_FAIL for anything else. Call only inside a catch block.
inline HRESULT HResultFromCaught() noexcept {
  try {
    throw;
  } catch (const Failure& f) {
    return f.hr;
  } catch (...) {
    return E_FAIL;
  }
}
