#include "expcalc/operand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace calc {
namespace {

// A decimal number, sometimes with text after it: digits before and after
// the point from none to many, leading and trailing zeros, exponents inside
// and far outside the range of exact powers of ten.
std::string random_number(std::mt19937& rng) {
  auto digits = [&rng](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + rng() % 10);
    if (n > 1 && rng() % 3 == 0) d[0] = '0';
    if (n > 1 && rng() % 3 == 0) d[n - 1] = '0';
    return d;
  };
  std::string s;
  if (rng() % 4 == 0) s += "+-"[rng() % 2];
  s += digits(rng() % 22);
  if (rng() % 2) s.append(".").append(digits(rng() % 22));
  if (rng() % 2) {
    s += "eE"[rng() % 2];
    if (rng() % 2) s += "+-"[rng() % 2];
    static const int exps[] = {0, 1, 5, 19, 26, 27, 28, 30, 45, 4930, 4960, 5000, 99999};
    s += std::to_string(exps[rng() % std::size(exps)] + (rng() % 3 == 0 ? 0 : int(rng() % 4)));
  }
  if (rng() % 4 == 0) s += "R_e+x"[rng() % 5];
  return s;
}

bool same(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

// strtold as the oracle: a text is a number when strtold reads all of it
// (the texts here offer no hexadecimal or infinity forms), and its value is
// what strtold gives.
::testing::AssertionResult reads_as_strtold(const std::string& s) {
  char* end = nullptr;
  long double want = std::strtold(s.c_str(), &end);
  bool whole = !s.empty() && end == s.c_str() + s.size();
  long double got = -1;
  bool number = decimal_value(s, got);
  if (number != whole) return ::testing::AssertionFailure() << "number: " << number;
  if (number && !same(got, want)) return ::testing::AssertionFailure() << "value differs";
  return ::testing::AssertionSuccess();
}

TEST(OperandTest, NumbersAreWhatStrtoldReadsWhole) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 200000; ++i) {
    std::string s = random_number(rng);
    ASSERT_TRUE(reads_as_strtold(s)) << s;
  }
  const char* edges[] = {"9999999999999999999",
                         "18446744073709551615",
                         "18446744073709551616",
                         "0.1",
                         "1e27",
                         "1e-27",
                         "3e27",
                         "7e-28",
                         "123456789012345678e9",
                         "1.5e-4951",
                         "1e4932",
                         "1e99999",
                         "-0",
                         "-0.0e5",
                         ".",
                         "+.e5",
                         "e5",
                         "00000.00001",
                         "1.",
                         "1e",
                         "1e+",
                         ""};
  for (const char* s : edges) EXPECT_TRUE(reads_as_strtold(s)) << s;
}

// A number token is a decimal number whole, with at most one trailing j.
TEST(OperandTest, NumberTokens) {
  struct Case {
    const char* token;
    bool number;
    Complex want;
  } cases[] = {
      {"2.5", true, {2.5L, 0}},   {"6.28e-4j", true, {0, 6.28e-4L}},
      {"0j", true, {0, 0}},       {"0e5", true, {0, 0}},
      {"1e-5000j", true, {0, 0}}, {".5j", true, {0, 0.5L}},
      {"2R", false, {}},          {"1e", false, {}},
      {"1ej", false, {}},         {"1jj", false, {}},
      {"j", false, {}},           {"..", false, {}},
      {"1 ", false, {}},
  };
  for (const Case& k : cases) {
    Complex got{-1, -1};
    EXPECT_EQ(number_value(k.token, got), k.number) << k.token;
    if (!k.number) continue;
    EXPECT_TRUE(same(got.re, k.want.re)) << k.token;
    EXPECT_TRUE(same(got.im, k.want.im)) << k.token;
  }
}

}  // namespace
}  // namespace calc
