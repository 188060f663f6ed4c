// The scaling trace log: a tab-separated UTF-16LE file under LOCALAPPDATA, started
// afresh at every start of printing.
#pragma once

#include "platform/com/base.h"

// Truncates the log and writes its header; at most 512 lines follow.
void RestartTraceLog();
// Appends one line; null texts are written as empty fields. Never fails.
void TraceEvent(const char16_t* event, const char16_t* mode, const char16_t* percent, HRESULT hr);
// Lines attempted since the last restart (dropped ones included); for tests.
LONG TraceLineCount();
