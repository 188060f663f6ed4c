// What every declaration in this folder stands on: IUnknown, IInspectable, HSTRING,
// the WinRT boolean and EventRegistrationToken, from the SDK on Windows (whose headers
// are right for these) and from the stand-in's COM base otherwise. Also the spelling
// of the SDK's wide literals (L"" where WCHAR is wchar_t).
#pragma once

#ifdef _WIN32
#include <eventtoken.h>
#include <inspectable.h>
#include <windows.h>
#define QP_ABI_TEXT(text) L##text
#else
#include "platform/com/unknown.h"
#define QP_ABI_TEXT(text) u##text
#endif

#include "platform/com/uuid.h"
