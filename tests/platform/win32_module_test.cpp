// GetModuleHandleExW by address, as the library finds and pins its own image. Runs on
// the stand-in and, in the Windows stage, against Wine's kernel32.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/win32.h"

#if !defined(_WIN32)
#include "platform/com/fault.h"
#endif

namespace {

// A byte of this program's image, and one of another module's (the platform's).
const char kInThisProgram = 1;

LPCWSTR Address(const void* p) { return reinterpret_cast<LPCWSTR>(p); }
LPCWSTR InThePlatform() { return Address(reinterpret_cast<const void*>(&GetLastError)); }

const HMODULE kGarbage = reinterpret_cast<HMODULE>(intptr_t(0x5a5a5a5a));

TEST(Win32Module, BadArgumentsAreRefused) {
  SetLastError(0);
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, Address(&kInThisProgram), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  struct Case {
    DWORD flags;
    const char* what;
  } cases[] = {
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN |
           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
       "pinned with the count unchanged"},
      {GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, "the same by name"},
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | 0x8u, "an unknown flag"},
      {0x80000000u | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, "a high flag"},
  };
  for (const Case& c : cases) {
    HMODULE module = kGarbage;
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExW(c.flags, Address(&kInThisProgram), &module)) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
    EXPECT_EQ(module, nullptr) << c.what;
  }
}

TEST(Win32Module, AnAddressInNoModuleIsNotFound) {
  int onTheStack = 0;
  HMODULE module = kGarbage;
  SetLastError(0);
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                  Address(&onTheStack), &module));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(module, nullptr);
}

TEST(Win32Module, AnAddressGivesTheModuleThatHoldsIt) {
  const DWORD flags[] = {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS};
  for (DWORD f : flags) {
    HMODULE data = nullptr, code = nullptr, platform = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(f, Address(&kInThisProgram), &data)) << f << ": " << GetLastError();
    // A function of this program lies in the same image as its data.
    ASSERT_TRUE(GetModuleHandleExW(f, Address(reinterpret_cast<const void*>(&InThePlatform)), &code));
    EXPECT_EQ(code, data) << f;
    // The handle is where the image begins.
    EXPECT_LE(reinterpret_cast<uintptr_t>(data), reinterpret_cast<uintptr_t>(&kInThisProgram)) << f;
    ASSERT_TRUE(GetModuleHandleExW(f, InThePlatform(), &platform)) << f;
    EXPECT_NE(platform, data) << f;
    EXPECT_LE(reinterpret_cast<uintptr_t>(platform), reinterpret_cast<uintptr_t>(InThePlatform())) << f;
  }
}

#if !defined(_WIN32)
// Fault injection is the stand-in's.
TEST(Win32Module, AnInjectedFaultFailsWithItsError) {
  qp::fault::Reset();
  qp::fault::Inject("GetModuleHandleExW", HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
  HMODULE module = kGarbage;
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                  Address(&kInThisProgram), &module));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(module, nullptr);
  // Once: the next call finds the module.
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 Address(&kInThisProgram), &module));
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(qp::fault::CallCount("GetModuleHandleExW"), 2);
  qp::fault::Reset();
}
#endif

}  // namespace
