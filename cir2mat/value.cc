#include "cir2mat/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace cir {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(text[i]) != word[i]) return false;
  return true;
}

// The length of the decimal number at the start of text: sign, digits with
// an optional point, an optional exponent. 0 when there is none.
std::size_t number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && lower(text[i]) == 'e') {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

struct Scale {
  std::string_view suffix;
  const char* exponent;    // appended to the digits, so that one rounding is done
  long double factor = 1;  // for the suffix that is no power of ten
};

// Longer suffixes first: meg and mil before m.
constexpr Scale kScales[] = {
    {"meg", "e6"},       {"mil", "e-6", 25.4L}, {"f", "e-15"},       {"p", "e-12"},
    {"n", "e-9"},        {"u", "e-6"},          {"m", "e-3"},        {"k", "e3"},
    {"g", "e9"},         {"t", "e12"},          {"\xc2\xb5", "e-6"},  // the micro sign, in UTF-8
    {"\xce\xbc", "e-6"},                                              // the Greek small letter mu
};

}  // namespace

std::optional<long double> parse_value(std::string_view text) {
  const std::size_t length = number_length(text);
  if (length == 0) return std::nullopt;
  std::string digits(text.substr(0, length));
  std::string_view rest = text.substr(length);
  long double factor = 1;
  for (const Scale& s : kScales) {
    if (starts_with_word(rest, s.suffix)) {
      // An exponent of the number and one of the suffix add up.
      std::size_t e = digits.find_first_of("eE");
      long exponent = e == std::string::npos ? 0 : std::strtol(digits.c_str() + e + 1, nullptr, 10);
      if (e != std::string::npos) digits.resize(e);
      // Far beyond any finite long double either way; keeps the sum in range.
      exponent = std::clamp(exponent, -100000L, 100000L);
      exponent += std::strtol(s.exponent + 1, nullptr, 10);
      digits += "e" + std::to_string(exponent);
      factor = s.factor;
      rest.remove_prefix(s.suffix.size());
      break;
    }
  }
  for (char c : rest)
    if (!is_letter(c)) return std::nullopt;
  long double value = std::strtold(digits.c_str(), nullptr) * factor;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string format_value(long double value) {
  char text[64];
  const double rounded = static_cast<double>(value);
  std::to_chars_result r{};
  if (std::isfinite(rounded) && (rounded != 0 || value == 0)) {
    r = std::to_chars(text, text + sizeof text, rounded);
  } else {
    r = std::to_chars(text, text + sizeof text, value);
  }
  return std::string(text, r.ptr);
}

}  // namespace cir
