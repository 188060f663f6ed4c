// The apartment seam on the stand-in: its own apartments and message windows.
#include "platform/com/apartment.h"
#include "platform/printing/apartment.h"
#include "platform/win32/windows_registry.h"

namespace qp::printing {

bool CallerInSingleThreadedApartment() { return com::InSingleThreadedApartment(); }
void AtCallerApartmentEnd(std::function<void()> atEnd) { com::AtApartmentEnd(std::move(atEnd)); }
HWND CreateDeliveryWindow(WNDPROC proc) { return win32::CreateMessageWindow(proc); }
void DestroyDeliveryWindow(HWND window) { win32::DestroyTestWindow(window); }

DialogThreadApartment::DialogThreadApartment() = default;
DialogThreadApartment::~DialogThreadApartment() = default;

}  // namespace qp::printing
