// Apartments: each thread remembers which kind it joined and how many successful
// RoInitialize calls are still to be balanced. When the last one is balanced the
// apartment ends, and what was bound to it is told so.
#include "platform/com/apartment.h"

#include <utility>
#include <vector>

#include "platform/com/fault.h"
#include "platform/com/roapi.h"

namespace {

struct Apartment {
  RO_INIT_TYPE type = RO_INIT_SINGLETHREADED;
  unsigned count = 0;
  std::vector<std::function<void()>> atEnd;

  void End() {
    // What runs may bind again; that belongs to the next apartment.
    std::vector<std::function<void()>> ending = std::move(atEnd);
    atEnd.clear();
    for (auto& run : ending) run();
  }
  ~Apartment() {
    if (count > 0) End();
  }
};

thread_local Apartment t_apartment;

}  // namespace

namespace qp::com {

bool InSingleThreadedApartment() { return t_apartment.count > 0 && t_apartment.type == RO_INIT_SINGLETHREADED; }

void AtApartmentEnd(std::function<void()> atEnd) {
  if (t_apartment.count > 0) t_apartment.atEnd.push_back(std::move(atEnd));
}

}  // namespace qp::com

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
  if (a.count == 0) return;
  if (--a.count == 0) a.End();
}
