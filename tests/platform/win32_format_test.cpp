#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "platform/win32/win32.h"

namespace {

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}

// Formats through vswprintf_s and gives the result as 8-bit text ('?' for non-ASCII),
// or "<-1>" when the call fails.
std::string F(const char16_t* format, ...) {
  char16_t b[128];
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(b, 128, format, args);
  va_end(args);
  if (n < 0) return "<-1>";
  std::string out = Narrow(b);
  EXPECT_EQ(size_t(n), out.size());
  return out;
}

TEST(BoundedFormat, Conversions) {
  const char16_t* wide = u"qpScaleMode";
  uint64_t big = 18446744073709551615ull;
  std::pair<std::string, const char*> cases[] = {
      {F(u"%u %u\n", 0u, 120u), "0 120\n"},
      {F(u"%d|%i|%5d|%-4d|%03d|%+d", -7, 8, 42, 1, 5, 3), "-7|8|   42|1   |005|+3"},
      {F(u"%08X|%08X|%x", 0x80070002u, 0x6Du, 0xABCu), "80070002|0000006D|abc"},
      {F(u"%I64u|%llu|%lld", big, big, -5ll), "18446744073709551615|18446744073709551615|-5"},
      {F(u"%lu|%ld|%zu", 4000000000u, -3, size_t(77)), "4000000000|-3|77"},  // l is 32 bits, as on Windows
      {F(u"[%ls][%s][%.2ls][%6ls][%-3ls]", wide, u"fit", wide, u"ab", u"x"), "[qpScaleMode][fit][qp][    ab][x  ]"},
      {F(u"%c%c%%", u'O', u'K'), "OK%"},
      {F(u"%.2f|%.2f|%.2f|%f|%.0f", 0.125, 2.675, 1e3 / 3, 1.5, 2.5), "0.12|2.67|333.33|1.500000|2"},
      {F(u"%e|%g|%.3g", 12345.678, 0.0001, 2.0 / 3), "1.234568e+04|0.0001|0.667"},
      {F(u"%*d|%.*f|%-*d|", 4, 7, 1, 2.25, 3, 1), "   7|2.2|1  |"},
      {F(u"%hs|%ls", "narrow", static_cast<const char16_t*>(nullptr)), "narrow|(null)"},
      {F(u"%q"), "<-1>"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(BoundedFormat, TextsMatchC) {
  char16_t b[64];
  char expected[64];
  for (double v : {0.005, 0.015, 1.005, 99.995, 123.456, -0.5, 1e-9, 5e20}) {
    swprintf_s(b, 64, u"%.2f", v);
    std::snprintf(expected, sizeof expected, "%.2f", v);
    EXPECT_EQ(Narrow(b), expected) << v;
  }
  swprintf_s(b, 64, u"%u %u\n", 3u, 300u);
  EXPECT_EQ(Narrow(b), "3 300\n");
  swprintf_s(b, 64, u"%ls\t%08X", u"page-rendered", 0x80004005u);
  EXPECT_EQ(Narrow(b), "page-rendered\t80004005");
  swprintf_s(b, 64, u"%ls", u"\u00E9\U0001F600");
  EXPECT_EQ(std::u16string(b), u"\u00E9\U0001F600");
}

TEST(BoundedFormat, OverflowAndBadArguments) {
  char16_t b[6] = u"xxxxx";
  EXPECT_EQ(swprintf_s(b, 6, u"%u", 12345u), 5);  // exactly fits with the terminator
  EXPECT_EQ(std::u16string(b), u"12345");
  EXPECT_EQ(swprintf_s(b, 6, u"%u", 123456u), -1);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(swprintf_s(b, 6, u"%ls", u"toolong"), -1);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(swprintf_s(nullptr, 6, u"x"), -1);
  EXPECT_EQ(swprintf_s(b, 0, u"x"), -1);
  int count = 0;
  EXPECT_EQ(swprintf_s(b, 6, u"%n", &count), -1);  // refused, never written through
  EXPECT_EQ(count, 0);
  EXPECT_EQ(swprintf_s(b, 6, u"%"), -1);
  EXPECT_EQ(swprintf_s(b, 6, u"%ls", static_cast<const char16_t*>(nullptr)), -1);  // "(null)" does not fit

  char n[16];
  EXPECT_EQ(sprintf_s(n, sizeof n, "%u %u\n", 4u, 120u), 6);
  EXPECT_STREQ(n, "4 120\n");
  EXPECT_EQ(sprintf_s(n, sizeof n, "%s-%u.png", "page", 120u), 12);
  EXPECT_STREQ(n, "page-120.png");
  EXPECT_EQ(sprintf_s(n, 4, "%s", "long"), -1);
  EXPECT_STREQ(n, "");
}

}  // namespace
