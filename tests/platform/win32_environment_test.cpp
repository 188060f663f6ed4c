#include <gtest/gtest.h>

#include "platform/win32/win32.h"
#include "tests/platform/utf16_calls.h"

namespace {

TEST(Win32Environment, ReturnConvention) {
  const char16_t* name = u"QP_TEST_ENVIRONMENT_VALUE";
  ASSERT_TRUE(SetEnvironmentVariableW(name, u"C:\\Users\\\u00E9"));  // 10 code units

  char16_t buffer[32];
  EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 32), 10u);  // fits: length without terminator
  EXPECT_EQ(std::u16string(buffer), u"C:\\Users\\\u00E9");
  EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 11), 10u);  // exactly fits with terminator
  EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 10), 11u);  // too small: size needed with terminator
  EXPECT_EQ(GetEnvironmentVariableW(name, nullptr, 0), 11u);

  ASSERT_TRUE(SetEnvironmentVariableW(name, u""));
  EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 32), 0u);

  ASSERT_TRUE(SetEnvironmentVariableW(name, nullptr));
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 32), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetEnvironmentVariableW(nullptr, buffer, 32), 0u);
}

}  // namespace
