// Stand-in internal: the windows that exist, for IsWindow and the print manager's
// GetForWindow, and the message queues of the threads that own windows. The control
// surface creates and destroys the test windows; the print system makes message
// windows for the apartments it delivers calls to.
#pragma once

#include "platform/win32/win32.h"

namespace qp::win32 {
HWND CreateTestWindow();
void DestroyTestWindow(HWND window);
// A window of the calling thread that only receives messages: DispatchMessageW on that
// thread hands them to proc. Destroyed with DestroyTestWindow.
HWND CreateMessageWindow(WNDPROC proc);
}  // namespace qp::win32
