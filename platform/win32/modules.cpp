// Modules: the shared object that holds an address, found by the dynamic loader.
#include <dlfcn.h>
#include <link.h>

#include "platform/win32/last_error.h"
#include "platform/win32/win32.h"

using qp::win32::FaultFails;

extern "C" {

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                           GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  constexpr DWORD kPinAndUnchanged = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  // Pinning and leaving the count unchanged contradict each other.
  if ((flags & ~kKnown) != 0 || (flags & kPinAndUnchanged) == kPinAndUnchanged) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultFails("GetModuleHandleExW")) return FALSE;
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) || !moduleName) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }

  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(moduleName, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map || !info.dli_fbase) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // The main program (an empty name to the loader) is never unloaded: there is nothing
  // to pin or count.
  const bool mainProgram = !map->l_name || !*map->l_name;
  if (!mainProgram && !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    // Opening the loaded object again adds a reference; RTLD_NODELETE makes every later
    // dlclose leave it mapped. The handle is kept for good, as a pin is.
    const int mode = RTLD_NOW | RTLD_NOLOAD | ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) ? RTLD_NODELETE : 0);
    if (!dlopen(map->l_name, mode)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
  }
  *module = static_cast<HMODULE>(info.dli_fbase);
  return TRUE;
}

}  // extern "C"
