#include "expcalc/operand.h"

#include <cstdint>
#include <cstdlib>

namespace calc {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t i) {
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

// Length of the decimal number at the start of text, 0 when there is none.
std::size_t number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t int_end = skip_digits(text, i);
  std::size_t end = int_end;
  bool digits = int_end > i;
  if (end < text.size() && text[end] == '.') {
    std::size_t frac_end = skip_digits(text, end + 1);
    digits = digits || frac_end > end + 1;
    end = frac_end;
  }
  if (!digits) return 0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t j = end + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exp_end = skip_digits(text, j);
    if (exp_end > j) end = exp_end;
  }
  return end;
}

// Most significant digits that a 64-bit mantissa holds exactly, and the
// largest power of ten it holds exactly (5^27 < 2^64).
constexpr int kExactDigits = 19;
constexpr int kExactPower = 27;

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

// Converts a decimal number (as number_length accepts it) whose digits fit
// the mantissa and whose scale is an exact power of ten: the value is then
// one multiplication or division of exact operands, rounded once, which is
// the correctly rounded result strtold gives. False for any other number.
bool exact_decimal(std::string_view number, long double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
  std::uint64_t mantissa = 0;
  int digits = 0;  // significant digits in mantissa
  int scale = 0;   // decimal exponent of the mantissa's last digit
  bool point = false;
  for (; i < number.size() && (is_digit(number[i]) || number[i] == '.'); ++i) {
    if (number[i] == '.') {
      point = true;
      continue;
    }
    if (point) --scale;
    if (mantissa == 0 && number[i] == '0') continue;
    if (++digits > kExactDigits) return false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(number[i] - '0');
  }
  if (i < number.size()) {  // the exponent
    ++i;
    bool negative_exp = false;
    if (number[i] == '+' || number[i] == '-') negative_exp = number[i++] == '-';
    int exp = 0;
    for (; i < number.size(); ++i) {
      exp = exp * 10 + (number[i] - '0');
      if (exp > 10000) return false;
    }
    scale += negative_exp ? -exp : exp;
  }
  long double m = static_cast<long double>(mantissa);
  if (mantissa == 0) {
    value = negative ? -m : m;
    return true;
  }
  if (scale < -kExactPower || scale > kExactPower) return false;
  m = scale < 0 ? m / kPowers.p[-scale] : m * kPowers.p[scale];
  value = negative ? -m : m;
  return true;
}

bool all_zero_digits(std::string_view token) {
  for (char c : token) {
    if (c != '0' && c != '.') return false;
  }
  return true;
}

}  // namespace

long double leading_number(std::string_view text) {
  std::size_t length = number_length(text);
  if (length == 0) return 0;
  long double value;
  if (exact_decimal(text.substr(0, length), value)) return value;
  std::string number(text.substr(0, length));
  return std::strtold(number.c_str(), nullptr);
}

bool numeric_operand(std::string_view& token, Complex& value) {
  if (all_zero_digits(token)) {
    value = zero();
    return true;
  }
  bool imaginary = token.back() == 'j';
  if (imaginary) token.remove_suffix(1);
  long double number = leading_number(token);
  if (number == 0) return false;
  value = imaginary ? Complex{0, number} : Complex{number, 0};
  return true;
}

std::string not_defined(std::string_view name) {
  std::string message = "\n\n\r Not defined identifier ";
  message.append(name);
  return message + " \n";
}

}  // namespace calc
