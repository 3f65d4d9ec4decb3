// Element values as SPICE writes them, and numbers as the matrix file and
// the legend carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cir {

// A number with an optional scale suffix, case-insensitive: f p n u m k g t
// (1e-15 ... 1e12), meg (1e6) and mil (25.4e-6). Letters after the number
// or the suffix are ignored, as SPICE ignores them (10kOhm, 100nF, 5V); so
// 1F is one femtofarad. Anything else after the number, an empty text, or a
// result that is not finite gives no value.
std::optional<long double> parse_value(std::string_view text);

// The shortest text that reads back as exactly the same long double.
std::string format_value(long double value);

}  // namespace cir
