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

// A token made only of '0' and '.' is zero; a trailing 'j' marks the rest as
// imaginary; a token that begins with a non-zero number is that number;
// anything else is looked up as a name (without its 'j'), newest first.
// For an unknown name, error receives the message and the value is 0.
Complex operand(const IdentTable& table, std::string token, std::string& error);

}  // namespace calc
