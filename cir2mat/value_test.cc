/*
 * Checks which texts parse_value accepts and with what result, and what format_value writes.
 * Parsed values are compared by their ratio to the expected one, which makes the tolerance
 * relative from 1e-15 to 1e12. Exact comparison is used where a second rounding or a lost digit
 * must show.
 */
#include "cir2mat/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ParseValue, NumbersSuffixesAndTrailingLetters) {
  struct Case {
    const char* text;
    long double want;
  };
  // M means 1e-3 in either case, and only meg is 1e6. Exponents add up, so 2e3k is 2e6; the e of
  // 1e has no digits after it and counts as a trailing letter.
  const Case cases[] = {
      {"10", 10},    {"-2.5", -2.5}, {"+.5", 0.5},      {"1e3", 1000},     {"1.5E-3", 1.5e-3},
      {"10k", 10e3}, {"10K", 10e3},  {"4.7meg", 4.7e6}, {"4.7MEG", 4.7e6}, {"1m", 1e-3},
      {"1M", 1e-3},  {"2u", 2e-6},   {"100n", 100e-9},  {"22p", 22e-12},   {"3f", 3e-15},
      {"1g", 1e9},   {"2t", 2e12},   {"1mil", 25.4e-6}, {"10kOhm", 10e3},  {"100nF", 100e-9},
      {"5V", 5},     {"1F", 1e-15},  {"2e3k", 2e6},     {"1e-3meg", 1e3},  {"1e", 1},
      {"3Ohm", 3},
  };
  for (const Case& c : cases) {
    const std::optional<long double> v = cir::parse_value(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_NEAR(static_cast<double>(*v / c.want), 1.0, 1e-15) << c.text;
  }
  // The suffix joins the exponent before the one rounding: 100n is the
  // long double nearest to 1e-7, not 100 times that of 1e-9.
  EXPECT_EQ(*cir::parse_value("100n"), 1e-7L);
}

// 4k7 fails at the 7 after its suffix and 1e+ at the plus sign; 1e5000meg becomes 1e5006, which is
// beyond a long double.
TEST(ParseValue, RejectsWhatIsNoNumber) {
  for (const char* text : {"", "k", "abc", ".", "-", "4k7", "1,5", "10k_2", "1e+", "{R}", "1e99999",
                           "1e5000meg", "1x2"})
    EXPECT_FALSE(cir::parse_value(text).has_value()) << text;
}

// Between equally short forms to_chars takes the plain one, hence -10000 and not -1e+04. 1e-4000
// would round to 0 as a double, so it is written from the long double.
TEST(FormatValue, ShortestTextOfTheDouble) {
  EXPECT_EQ(cir::format_value(1e-7L), "1e-07");
  EXPECT_EQ(cir::format_value(0.001L), "0.001");
  EXPECT_EQ(cir::format_value(-10000), "-10000");
  EXPECT_EQ(cir::format_value(1 / 3000.0L), "0.0003333333333333333");
  EXPECT_EQ(cir::format_value(0), "0");
  for (long double v : {1 / 3000.0L, 2.2e-12L, -4.7e6L, 1 / 7.0L})
    EXPECT_EQ(std::strtod(cir::format_value(v).c_str(), nullptr), static_cast<double>(v));
  // Beyond a double the long double is written in full.
  EXPECT_EQ(std::strtold(cir::format_value(1e-4000L).c_str(), nullptr), 1e-4000L);
}

}  // namespace
