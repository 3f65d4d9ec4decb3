// Element values as SPICE writes them, and numbers as the matrix file and
// the legend carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cir {

// A number with an optional scale suffix, case-insensitive: f p n u m k g t
// (1e-15 ... 1e12), meg (1e6), mil (25.4e-6), and µ (1e-6) as the micro sign
// or the Greek mu in UTF-8. Letters after the number
// or the suffix are ignored, as SPICE ignores them (10kOhm, 100nF, 5V); so
// 1F is one femtofarad. Anything else after the number, an empty text, or a
// result that is not finite gives no value.
std::optional<long double> parse_value(std::string_view text);

// The value rounded to a double (about 16 digits, the precision of every
// netlist value), as the shortest text that reads back as that double;
// values beyond the range of a double are written in full. Short numbers
// keep the value lines of symexp's result file short, as expcalc reads
// numbers of at most 20 characters.
std::string format_value(long double value);

}  // namespace cir
