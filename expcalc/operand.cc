#include "expcalc/operand.h"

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

bool all_zero_digits(const std::string& token) {
  return token.find_first_not_of("0.") == std::string::npos;
}

}  // namespace

long double leading_number(std::string_view text) {
  std::size_t length = number_length(text);
  if (length == 0) return 0;
  std::string number(text.substr(0, length));
  return std::strtold(number.c_str(), nullptr);
}

Complex operand(const IdentTable& table, std::string token, std::string& error) {
  if (all_zero_digits(token)) return {};
  bool imaginary = !token.empty() && token.back() == 'j';
  if (imaginary) token.pop_back();
  long double number = leading_number(token);
  if (number != 0) return imaginary ? Complex{0, number} : Complex{number, 0};
  const Ident* found = find_newest(table, token);
  if (!found) {
    error = "\n\n\r Not defined identifier " + token + " \n";
    return {};
  }
  return found->value;
}

}  // namespace calc
