#include <cstdlib>

#include "platform/com/roapi.h"

extern "C" void* WINAPI CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }
extern "C" void WINAPI CoTaskMemFree(void* pv) { std::free(pv); }
