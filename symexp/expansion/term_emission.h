// Term emission: collecting the factors of a product, and writing a signed
// product into the expression buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sym {

// Appends one factor and a '*' to the factor string: bracketed when the
// magnitude of weight is not 1.
void printi(std::string& factors, std::string_view text, std::int16_t weight);

// Writes a product with its sign, merging the sign with a '+' or '-' that
// ends the buffer, then lets the line writer run. A leading '-' of text is
// removed from text and inverts the sign.
void printa(std::string& text, std::int16_t negative);

}  // namespace sym
