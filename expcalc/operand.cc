#include "expcalc/operand.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace calc {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Most significant digits that a 64-bit mantissa holds exactly, and the
// largest power of ten it holds exactly (5^27 < 2^64).
constexpr int kExactDigits = 19;
constexpr int kExactPower = 27;
// An exponent beyond any that the format can use.
constexpr int kHugeExponent = 100000;

// The exact powers of ten, 10^0 to 10^27.
struct Powers {
  long double p[kExactPower + 1];
  constexpr Powers() : p() {
    long double v = 1;
    for (long double& x : p) {
      x = v;
      v *= 10;
    }
  }
};
constexpr Powers kPowers;

// The decimal number at the start of a text, as it is read: its length
// (0 when there is none), its sign, its significant digits as an integer
// while they fit, and the power of ten of the last one.
struct Decimal {
  std::size_t length = 0;
  bool negative = false;
  std::uint64_t mantissa = 0;
  int digits = 0;  // significant digits, counted past those that fit
  int scale = 0;
};

void add_digit(Decimal& d, char c) {
  if (d.mantissa == 0 && c == '0') return;
  if (++d.digits <= kExactDigits) {
    d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  }
}

// An optional sign, digits with an optional point and fraction (at least
// one digit), and an optional exponent 'e' or 'E' with an optional sign and
// at least one digit.
Decimal read_decimal(std::string_view text) {
  Decimal d;
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  bool any = false;
  for (; i < n && is_digit(text[i]); ++i, any = true) add_digit(d, text[i]);
  if (i < n && text[i] == '.') {
    for (++i; i < n && is_digit(text[i]); ++i, any = true) {
      add_digit(d, text[i]);
      --d.scale;
    }
  }
  if (!any) return {};
  d.length = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negative_exp = j < n && text[j] == '-';
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    int exp = 0;
    std::size_t first = j;
    for (; j < n && is_digit(text[j]); ++j) {
      exp = std::min(exp * 10 + (text[j] - '0'), kHugeExponent);
    }
    if (j > first) {
      d.length = j;
      d.scale += negative_exp ? -exp : exp;
    }
  }
  return d;
}

// The value of a number whose digits fit the mantissa and whose scale is an
// exact power of ten: one multiplication or division of exact operands,
// rounded once, which is the correctly rounded result strtold gives. False
// for any other number.
bool exact_value(const Decimal& d, long double& value) {
  long double m = static_cast<long double>(d.mantissa);
  if (d.mantissa != 0) {
    if (d.digits > kExactDigits || d.scale < -kExactPower || d.scale > kExactPower) return false;
    m = d.scale < 0 ? m / kPowers.p[-d.scale] : m * kPowers.p[d.scale];
  }
  value = d.negative ? -m : m;
  return true;
}

}  // namespace

bool decimal_value(std::string_view text, long double& value) {
  Decimal d = read_decimal(text);
  if (d.length == 0 || d.length != text.size()) return false;
  if (!exact_value(d, value)) value = std::strtold(std::string(text).c_str(), nullptr);
  return true;
}

bool number_value(std::string_view token, Complex& value) {
  bool imaginary = !token.empty() && token.back() == 'j';
  if (imaginary) token.remove_suffix(1);
  long double number;
  if (!decimal_value(token, number)) return false;
  value = imaginary ? Complex{0, number} : Complex{number, 0};
  return true;
}

std::string not_defined(std::string_view name) {
  std::string message = "\n\n\r Not defined identifier ";
  message.append(name);
  return message + " \n";
}

std::string bad_number(std::string_view token, std::size_t line) {
  std::string message = "\n\n\r Bad number ";
  message.append(token);
  return message + " in the statement that begins on line " + std::to_string(line) + " \n";
}

}  // namespace calc
