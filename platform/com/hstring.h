// HSTRING: immutable UTF-16 strings of the Windows Runtime.
#pragma once

#if defined(_WIN32)
#include <hstring.h>
#include <winstring.h>
#else
#include "platform/com/unknown.h"

// Storage for a string reference made with WindowsCreateStringReference; it must
// outlive the HSTRING, which never owns the characters.
struct HSTRING_HEADER {
  union {
    void* Reserved1;
    char Reserved2[24];
  } Reserved;
};

extern "C" {
HRESULT WINAPI WindowsCreateString(PCWSTR sourceString, UINT32 length, HSTRING* string);
// sourceString must be zero-terminated at sourceString[length].
HRESULT WINAPI WindowsCreateStringReference(PCWSTR sourceString, UINT32 length, HSTRING_HEADER* hstringHeader,
                                            HSTRING* string);
HRESULT WINAPI WindowsDeleteString(HSTRING string);
HRESULT WINAPI WindowsDuplicateString(HSTRING string, HSTRING* newString);
// Zero-terminated characters; the empty text for a null string. length may be null.
PCWSTR WINAPI WindowsGetStringRawBuffer(HSTRING string, UINT32* length);
UINT32 WINAPI WindowsGetStringLen(HSTRING string);
HRESULT WINAPI WindowsCompareStringOrdinal(HSTRING string1, HSTRING string2, INT32* result);
}
#endif
