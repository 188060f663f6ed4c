// Stand-in internal: how the Win32 functions report failures through the thread's
// last error.
#pragma once

#include "platform/win32/win32.h"

namespace qp::win32 {

// The Win32 error code closest to a POSIX errno value.
DWORD ErrorFromErrno(int error);
// SetLastError(ErrorFromErrno(error)).
void SetLastErrorFromErrno(int error);
// Runs the fault check of a Win32 function. On an armed fault, sets the last error
// (the code of a Win32-facility HRESULT, the HRESULT itself otherwise) and returns
// true: the function then fails with nothing else done.
bool FaultFails(const char* operation, const char16_t* argument = nullptr);

}  // namespace qp::win32
