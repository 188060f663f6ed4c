#include "settings/parse_percent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AcceptCase {
  std::u16string text;
  double expected;
};

class ParsePercentAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(ParsePercentAccepts, StoresTheNumber) {
  double value = -1.0;
  ASSERT_TRUE(ParsePercent(GetParam().text, value));
  // Exact equality: the digits are accumulated in a fixed order, so a text always gives
  // the same double.
  EXPECT_EQ(value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParsePercentAccepts,
    ::testing::Values(AcceptCase{u"1", 1.0}, AcceptCase{u"1000", 1000.0}, AcceptCase{u"1000.00", 1000.0},
                      AcceptCase{u"1000,0", 1000.0}, AcceptCase{u"007", 7.0}, AcceptCase{u"1,5", 1.5},
                      AcceptCase{u"1.00", 1.0}, AcceptCase{u"85.5", 85.0 + 5 * 0.1},
                      AcceptCase{u"12.34", 12.0 + 3 * 0.1 + 4 * (0.1 * 0.1)},
                      AcceptCase{u"99,99", 99.0 + 9 * 0.1 + 9 * (0.1 * 0.1)},
                      AcceptCase{u" 50 ", 50.0}, AcceptCase{u"\t\r\n75\n\r\t", 75.0},
                      AcceptCase{u"  999.9\t", 999.0 + 9 * 0.1}));

class ParsePercentRejects : public ::testing::TestWithParam<std::u16string> {};

TEST_P(ParsePercentRejects, LeavesTheValueUntouched) {
  double value = 123.25;
  EXPECT_FALSE(ParsePercent(GetParam(), value));
  EXPECT_EQ(value, 123.25);
}

INSTANTIATE_TEST_SUITE_P(Table, ParsePercentRejects,
                         ::testing::Values(u"", u"   ", u"\t\r\n", u".5", u"0.99", u"0", u"0,5", u"1000.01",
                                           u"1001", u"10000", u"1 000", u"1e2", u"+5", u"-5", u"50%", u"12.345",
                                           u"12.", u"12,", u"1.2.3", u"1,2.3", u".", u"abc", u"5\u00A0",
                                           u"\u00A05", u"\u0665", u"50\v", u"\f50", u"0001000.001",
                                           std::u16string(u"5\0" u"0", 3)));

TEST(ParsePercent, RejectsAsSoonAsTheNumberPassesTheLimit) {
  // A long run of digits must neither overflow into an accepted value nor be taken as
  // its leading part.
  double value = 1.0;
  EXPECT_FALSE(ParsePercent(std::u16string(400, u'9'), value));
  EXPECT_FALSE(ParsePercent(u"1000" + std::u16string(300, u'0'), value));
  EXPECT_TRUE(ParsePercent(std::u16string(300, u'0') + u"1000", value));
  EXPECT_EQ(value, 1000.0);
}

}  // namespace
