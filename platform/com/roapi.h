// Windows Runtime and COM entry points: apartments, activation factories, class
// objects, task memory and the free-threaded marshaler.
#pragma once

#if defined(_WIN32)
#include <objbase.h>
#include <roapi.h>
#else
#include "platform/com/unknown.h"

enum RO_INIT_TYPE { RO_INIT_SINGLETHREADED = 0, RO_INIT_MULTITHREADED = 1 };

#define CLSCTX_INPROC_SERVER 0x1u

extern "C" {
// Per thread: S_OK the first time, S_FALSE when already initialised the same way,
// RPC_E_CHANGED_MODE when the thread already runs the other apartment type. Every
// successful call is balanced by one RoUninitialize.
HRESULT WINAPI RoInitialize(RO_INIT_TYPE initType);
void WINAPI RoUninitialize();
HRESULT WINAPI RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory);

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* ppv);
void* WINAPI CoTaskMemAlloc(SIZE_T cb);
void WINAPI CoTaskMemFree(void* pv);
// Makes a free-threaded marshaler aggregated by outer; *marshal answers IMarshal.
HRESULT WINAPI CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshal);
}
#endif
