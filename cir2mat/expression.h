// Numeric expressions as SPICE netlists write them in braces: {2*Rf},
// {sqrt(L1*L2)/3}. Numbers take the scale suffixes of element values
// (value.h); names are parameters, looked up by the caller, case ignored.
//   operators   + - * / ^ ** (power, right-associative), unary + -, ( )
//   functions   sqrt exp ln log log10 abs sin cos tan asin acos atan
//               sinh cosh tanh floor ceil int, and of two arguments pow
//               pwr min max atan2
//   constants   pi, e (unless a parameter of that name is set)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cir {

// The value of a parameter by its lower-case name, if it has one.
using Lookup = std::function<std::optional<long double>(const std::string&)>;

// The value of text. A fault (a syntax error, an undefined name, a result
// that is not finite) gives no value and says why in `why`.
std::optional<long double> evaluate(std::string_view text, const Lookup& lookup, std::string& why);

// The name, as written, when text is one parameter name and nothing else
// (blanks aside); else "".
std::string lone_name(std::string_view text);

// The text of an expression token without its braces or quotes: "{2*x}"
// and "'2*x'" give "2*x"; "" for a token that is none.
std::string braced(std::string_view token);

}  // namespace cir
