// The library's folder under the local application data folder, %LOCALAPPDATA%\quorbelPDF,
// where the settings file and the trace log live.
#pragma once

#include <cstddef>

#include "platform/win32/win32.h"

// LOCALAPPDATA is read into this many characters with the terminator; a longer value is
// no usable folder.
inline constexpr DWORD kLocalAppDataBuffer = 260;

struct AppFolder {
  char16_t path[kLocalAppDataBuffer + 16];  // room for "\quorbelPDF" after the longest value
  size_t length = 0;                        // 0: no usable local application data folder
};

// The folder's path, zero-terminated; creates nothing and allocates nothing.
AppFolder FindAppFolder();
