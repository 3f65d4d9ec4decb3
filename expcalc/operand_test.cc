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

bool same(long double a, long double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(OperandTest, NumbersConvertAsStrtoldConvertsThem) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 200000; ++i) {
    std::string s = random_number(rng);
    // strtold reads the same longest decimal prefix (the text after it has
    // no hexadecimal or infinity forms to offer).
    long double want = std::strtold(s.c_str(), nullptr);
    ASSERT_TRUE(same(leading_number(s), want)) << s;
  }
  const char* edges[] = {"9999999999999999999", "18446744073709551615", "18446744073709551616",
                         "0.1", "1e27", "1e-27", "3e27", "7e-28", "123456789012345678e9",
                         "1.5e-4951", "1e4932", "-0", "-0.0e5", ".", "+.e5", "e5", "00000.00001"};
  for (const char* s : edges) EXPECT_TRUE(same(leading_number(s), std::strtold(s, nullptr))) << s;
}

}  // namespace
}  // namespace calc
