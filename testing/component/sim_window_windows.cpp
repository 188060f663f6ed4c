// The control surface's windows on Windows: real top-level windows, never shown, of the
// calling thread, which must run their messages as a host's window thread does.
#include "platform/printing/print_system.h"
#include "testing/sim/sim.h"

namespace qp::sim {
namespace {

const wchar_t kClassName[] = L"QuorbelPrintSystemTestWindow";

bool RegisterOnce() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

HWND CreateWindow() {
  if (!RegisterOnce()) return nullptr;
  return CreateWindowExW(0, kClassName, L"print system test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                         480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void DestroyWindow(HWND window) {
  printing::ForgetWindow(window);
  ::DestroyWindow(window);
}

}  // namespace qp::sim
