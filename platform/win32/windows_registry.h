// Stand-in internal: the windows that exist, for IsWindow and the print manager's
// GetForWindow. The control surface creates and destroys them.
#pragma once

#include "platform/com/base.h"

namespace qp::win32 {
HWND CreateTestWindow();
void DestroyTestWindow(HWND window);
}  // namespace qp::win32
