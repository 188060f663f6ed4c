// Stand-in internal seam: what the delivery of calls into a single-threaded apartment,
// and the dialog's threads, need from the platform underneath. The stand-in answers from its own apartments and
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

// Puts the calling thread, one of the dialog's, into the apartment from which the
// system's print dialog calls the application, for as long as it lives: the
// multithreaded apartment under Windows (the product activates classes there), none on
// the stand-in.
class DialogThreadApartment {
 public:
  DialogThreadApartment();
  ~DialogThreadApartment();
  DialogThreadApartment(const DialogThreadApartment&) = delete;
  DialogThreadApartment& operator=(const DialogThreadApartment&) = delete;

 private:
  [[maybe_unused]] bool entered_ = false;
};

}  // namespace qp::printing
