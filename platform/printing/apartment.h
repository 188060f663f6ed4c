// Stand-in internal seam: what the delivery of calls into a single-threaded apartment
// needs from the platform underneath. The stand-in answers from its own apartments and
// message queues (apartment_standin.cpp); the component under Windows from combase and
// real windows of the host's thread (testing/component/apartment_windows.cpp).
#pragma once

#include <functional>

#include "platform/com/base.h"
#include "platform/win32/win32.h"

namespace qp::printing {

// Whether the calling thread is in a single-threaded apartment.
bool CallerInSingleThreadedApartment();
// Runs atEnd on the calling thread when its apartment ends.
void AtCallerApartmentEnd(std::function<void()> atEnd);
// A window of the calling thread that only receives messages, which the thread's own
// message loop hands to proc.
HWND CreateDeliveryWindow(WNDPROC proc);
void DestroyDeliveryWindow(HWND window);

}  // namespace qp::printing
