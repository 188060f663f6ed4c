#include <gtest/gtest.h>

#include <thread>

#include "platform/com/roapi.h"

namespace {

// Each case runs on a fresh thread so that apartments never leak between cases.
template <class F>
void OnNewThread(F f) {
  std::thread t(f);
  t.join();
}

TEST(Apartment, SingleThreadedTwiceThenBalanced) {
  OnNewThread([] {
    EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), S_OK);
    EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), S_FALSE);
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    RoUninitialize();
    // Still single-threaded: one successful call is not balanced yet.
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    RoUninitialize();
    // Fully balanced: the thread may now choose again.
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
    RoUninitialize();
  });
}

TEST(Apartment, StatePerThread) {
  OnNewThread([] {
    ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
    EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), RPC_E_CHANGED_MODE);
    HRESULT other = E_FAIL;
    std::thread([&] {
      other = RoInitialize(RO_INIT_SINGLETHREADED);
      RoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);  // another thread is not affected
    RoUninitialize();
  });
}

TEST(Apartment, RejectsUnknownType) { EXPECT_EQ(RoInitialize(static_cast<RO_INIT_TYPE>(7)), E_INVALIDARG); }

}  // namespace
