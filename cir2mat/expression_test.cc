/*
 * Checks the expression functions against tables of texts with the value or the exact message
 * expected. The evaluation cases go through value_of, which supplies one fixed set of parameters,
 * so the expected numbers depend on that set.
 */
#include "cir2mat/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

std::optional<long double> value_of(const std::string& text, std::string& why) {
  // The keys are lower case because evaluate lowers a name before looking it up. The entry "e" is
  // there to hide the constant of that name.
  const std::map<std::string, long double> parameters = {{"rf", 10e3}, {"k", 2}, {"e", 5}};
  return cir::evaluate(
      text,
      [&](const std::string& name) -> std::optional<long double> {
        auto found = parameters.find(name);
        if (found == parameters.end()) return std::nullopt;
        return found->second;
      },
      why);
}

// Sums of several functions check them together: 4 + 2 + 3 = 9 for the first, and 1024 - 3 + 1 =
// 1022 for the second.
TEST(Evaluate, OperatorsFunctionsSuffixesAndParameters) {
  const struct {
    const char* text;
    long double want;
  } kCases[] = {
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"2^3^2", 512},  // right-associative
      {"2**3", 8},
      {"-2^2", -4},
      {"10/4/5", 0.5},
      {"1k + 2meg", 2.001e6},
      {"4.7u*1e3", 4.7e-3},
      {"Rf/2", 5e3},
      {"RF*k", 2e4},  // case ignored
      {"e", 5},       // a parameter before the constant
      {"sqrt(16) + abs(-2) + log10(1000)", 9},
      {"pow(2, 10) - max(1, 3) + min(1, 3)", 1022},
      {"pwr(-2, 2)", -4},
      {"2*pi", 2 * 3.14159265358979323846264338327950288L},
      {" 3 ", 3},
  };
  for (const auto& c : kCases) {
    std::string why;
    const std::optional<long double> v = value_of(c.text, why);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << why;
    // The tolerance is relative, a few rounding steps of a double. An expected value of 0 would
    // demand an exact match.
    EXPECT_NEAR(static_cast<double>(*v), static_cast<double>(c.want),
                1e-15 * std::fabs(static_cast<double>(c.want)))
        << c.text;
  }
}

// Messages are compared whole, so rewording one in the parser means changing it here. With k = 2,
// the divisor k-2 is exactly 0.
TEST(Evaluate, FaultsSayWhy) {
  const struct {
    const char* text;
    const char* why;
  } kCases[] = {
      {"Rx*2", "undefined parameter Rx"},
      {"1/(k-2)", "division by 0"},
      {"(1+2", "a ')' is missing"},
      {"1+", "a value is missing at the end"},
      {"2 3", "unexpected '3'"},
      {"foo(1)", "unknown function foo"},
      {"sqrt(1, 2)", "sqrt takes one argument"},
      {"sqrt(-1)", "the result is not a finite number"},
      {"1e5000", "bad number '1e5000'"},
      {"", "a value is missing at the end"},
      {"V(out)*2", "V(...) in an expression: the value of an element is a number"},
  };
  for (const auto& c : kCases) {
    std::string why;
    EXPECT_FALSE(value_of(c.text, why).has_value()) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
  // The depth limit is reached long before the parser could notice the missing closing
  // parentheses.
  std::string deep(1000, '(');
  std::string why;
  EXPECT_FALSE(value_of(deep + "1", why).has_value());
  EXPECT_EQ(why, "nested too deep");
}

TEST(LoneName, OnlyAParameterAlone) {
  EXPECT_EQ(cir::lone_name(" Rf "), "Rf");
  EXPECT_EQ(cir::lone_name("gm_1"), "gm_1");
  EXPECT_EQ(cir::lone_name("2*Rf"), "");
  EXPECT_EQ(cir::lone_name("Rf/2"), "");
  EXPECT_EQ(cir::lone_name("1k"), "");
  EXPECT_EQ(cir::braced("{2*x}"), "2*x");
  EXPECT_EQ(cir::braced("'x'"), "x");
  EXPECT_EQ(cir::braced("x"), "");
}

}  // namespace
