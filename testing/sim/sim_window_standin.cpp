// The control surface's windows on the stand-in: entries of its window table.
#include "platform/printing/print_system.h"
#include "testing/sim/sim.h"
#include "platform/win32/windows_registry.h"

namespace qp::sim {

HWND CreateWindow() { return qp::win32::CreateTestWindow(); }

void DestroyWindow(HWND window) {
  printing::ForgetWindow(window);
  qp::win32::DestroyTestWindow(window);
}

}  // namespace qp::sim
