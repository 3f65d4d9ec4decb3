// Term emission: collecting the factors of a product (`printi`), writing a
// signed product into the output stream (`printa`), and the unit factor
// that a bracket or a product makes unnecessary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "symexp/expansion/output_stream.h"

namespace sym {

// Appends one factor and a '*' to the factor string: bracketed when the
// magnitude of weight is not 1.
void printi(std::string& factors, std::string_view text, std::int16_t weight);

// Writes the minus sign of a negative product: a '+' that ends the tail
// becomes '-', a '-' becomes '+', and otherwise a '-' is appended.
inline void print_minus(OutputStream& out) {
  if (out.last() == '+')
    out.replace_last('-');
  else if (out.last() == '-')
    out.replace_last('+');
  else
    out.append('-');
}

// Writes a product with its sign, merging the sign with a '+' or '-' that
// ends the tail, then lets the line writer run. A leading '-' of text is
// removed from text and inverts the sign.
void printa(OutputStream& out, std::string& text, bool negative);

// Drops a factor "1" with the '*' after it where it stands right behind a
// '(' in the tail, or (at_start) where it is all of the tail.
void drop_unit_factor(OutputStream& out, bool at_start = false);

}  // namespace sym
