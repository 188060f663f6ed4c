// Runs a call while the process can open no new file descriptor, then gives the limit
// back. The address and undefined-behaviour sanitizers open descriptors of their own
// (UBSan's type checks open a pipe on every member call), so tests that use this skip
// under them (QP_UNDER_ASAN).
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QP_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QP_UNDER_ASAN)
#define QP_UNDER_ASAN 1
#endif
#ifndef QP_UNDER_ASAN
#define QP_UNDER_ASAN 0
#endif

namespace qp_test {

template <typename Call>
void WithNoFreeDescriptor(Call call) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(2);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = saved;
  none.rlim_cur = rlim_t(lowestFree);  // no descriptor is left below the limit
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  call();
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace qp_test
