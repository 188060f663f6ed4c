// Stand-in internal: what the print system learns about the calling thread's apartment.
#pragma once

#include <functional>

namespace qp::com {

// Whether the calling thread is in a single-threaded apartment now.
bool InSingleThreadedApartment();
// Runs atEnd on the calling thread when its apartment ends: at the RoUninitialize that
// balances the first RoInitialize, or when the thread exits inside it.
void AtApartmentEnd(std::function<void()> atEnd);

}  // namespace qp::com
