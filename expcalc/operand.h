// The value of one token of an expression. A token that begins with a digit
// or a point is a number, whole, with an optional trailing j that makes it
// imaginary; any other token is a name defined before, looked up whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "expcalc/complex.h"
#include "expcalc/ident_table.h"

namespace calc {

// A token that begins with a digit or a point is a number.
inline bool begins_number(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// True when the whole text is a decimal number: an optional sign, digits
// with an optional point and fraction (at least one digit), and an optional
// exponent 'e' or 'E' with an optional sign and at least one digit. value
// is then that number, correctly rounded as strtold rounds it; a number too
// small for the format is 0, one too large is infinite.
bool decimal_value(std::string_view text, long double& value);

// The value of a number token: a decimal number, or a decimal number and one
// 'j', which makes it imaginary. False, with value untouched, for any other
// text.
bool number_value(std::string_view token, Complex& value);

// What a token turned out to be.
enum class Operand { kValue, kNotDefined, kBadNumber };

// True when the token is a name: not empty, and not a number.
inline bool is_name(std::string_view token) { return !token.empty() && !begins_number(token[0]); }

// `operand` for a token that is not a name: an empty token is 0, and a
// number token that is not a number whole is kBadNumber (value 0).
inline Operand number_operand(std::string_view token, Complex& value) {
  value = zero();
  if (token.empty()) return Operand::kValue;
  return number_value(token, value) ? Operand::kValue : Operand::kBadNumber;
}

// `operand`: the value of the token. A name is looked up newest first, and
// kNotDefined when it is not in the table; any other token is read by
// number_operand. value is 0 unless the result is kValue.
inline Operand operand(const IdentTable& table, std::string_view token, Complex& value) {
  if (!is_name(token)) return number_operand(token, value);
  value = zero();
  const Ident* found = find_newest(table, token);
  if (!found) return Operand::kNotDefined;
  value = found->value;
  return Operand::kValue;
}

// The message for a name that is not in the table.
std::string not_defined(std::string_view name);

// The message for a number token with characters after its number, in the
// statement that begins on the given line of the expression file.
std::string bad_number(std::string_view token, std::size_t line);

}  // namespace calc
