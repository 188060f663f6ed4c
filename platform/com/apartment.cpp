// Apartments: each thread remembers which kind it joined and how many successful
// RoInitialize calls are still to be balanced.
#include "platform/com/fault.h"
#include "platform/com/roapi.h"

namespace {

struct Apartment {
  RO_INIT_TYPE type = RO_INIT_SINGLETHREADED;
  unsigned count = 0;
};

thread_local Apartment t_apartment;

}  // namespace

extern "C" HRESULT WINAPI RoInitialize(RO_INIT_TYPE initType) {
  if (initType != RO_INIT_SINGLETHREADED && initType != RO_INIT_MULTITHREADED) return E_INVALIDARG;
  if (HRESULT hr = qp::fault::Check("RoInitialize"); FAILED(hr)) return hr;
  Apartment& a = t_apartment;
  if (a.count == 0) {
    a.type = initType;
    a.count = 1;
    return S_OK;
  }
  if (a.type != initType) return RPC_E_CHANGED_MODE;  // not counted: the caller must not balance it
  ++a.count;
  return S_FALSE;
}

extern "C" void WINAPI RoUninitialize() {
  Apartment& a = t_apartment;
  if (a.count > 0) --a.count;
}
