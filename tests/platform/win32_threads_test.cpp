#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/windows_registry.h"

namespace {

TEST(Win32Threads, CriticalSectionIsRecursiveAndExcludes) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;  // guarded by the section only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        EnterCriticalSection(&section);
        EnterCriticalSection(&section);  // recursive entry must not deadlock
        ++counter;
        LeaveCriticalSection(&section);
        LeaveCriticalSection(&section);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4000);
  DeleteCriticalSection(&section);
}

TEST(Win32Threads, ThreadIdsAndLastErrorPerThread) {
  DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  SetLastError(ERROR_BROKEN_PIPE);
  DWORD other = 0, otherError = 1;
  std::thread([&] {
    other = GetCurrentThreadId();
    otherError = GetLastError();
    SetLastError(ERROR_TIMEOUT);
  }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
  EXPECT_EQ(otherError, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
}

TEST(Win32Threads, TicksNeverGoBack) {
  ULONGLONG a = GetTickCount64();
  Sleep(2);
  ULONGLONG b = GetTickCount64();
  EXPECT_GE(b, a + 1);
}

TEST(Win32Windows, IsWindowFollowsTheRegistry) {
  EXPECT_FALSE(IsWindow(nullptr));
  HWND w = qp::win32::CreateTestWindow();
  HWND v = qp::win32::CreateTestWindow();
  EXPECT_NE(w, v);
  EXPECT_TRUE(IsWindow(w));
  qp::win32::DestroyTestWindow(w);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(IsWindow(v));
  qp::win32::DestroyTestWindow(v);
}

TEST(Win32Interlocked, ReturnValues) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
}

}  // namespace
