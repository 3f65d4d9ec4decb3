// The value of one token of an expression: a number, an imaginary number
// with a trailing j, or a name defined before.
#pragma once

#include <string>
#include <string_view>

#include "expcalc/complex.h"
#include "expcalc/ident_table.h"

namespace calc {

// The longest leading part of text that reads as a decimal number (sign,
// digits with point and fraction, exponent), converted; 0 when there is none.
long double leading_number(std::string_view text);

// The value of a token that begins with a sign, a digit or a point, when it
// has one: a token made only of '0' and '.' is zero, and one that begins
// with a non-zero number (before a trailing 'j', which makes it imaginary)
// is that number. Otherwise false, with the token shortened by its 'j'.
bool numeric_operand(std::string_view& token, Complex& value);

// The message for a name that is not in the table.
std::string not_defined(std::string_view name);

// A decimal number begins with a sign, a digit or a point.
inline bool may_begin_number(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}

// The value of the token: a number, or a name looked up newest first
// (without a trailing 'j'). False, with the value 0 and the name that was
// looked up left in token, for a name not in the table.
inline bool operand_value(const IdentTable& table, std::string_view& token, Complex& value) {
  if (token.empty()) {
    value = zero();
    return true;
  }
  if (may_begin_number(token[0])) {
    if (numeric_operand(token, value)) return true;
  } else if (token.back() == 'j') {
    token.remove_suffix(1);
  }
  const Ident* found = find_newest(table, token);
  value = found ? found->value : zero();
  return found != nullptr;
}

// The same value; for an unknown name, error receives the message.
inline Complex operand(const IdentTable& table, std::string_view token, std::string& error) {
  Complex value = zero();
  if (!operand_value(table, token, value)) error = not_defined(token);
  return value;
}

}  // namespace calc
