// Node reductions: elements that the structure of the two graphs decides
// are taken without branching.
#pragma once

#include <optional>

#include "symexp/graph/element.h"

namespace sym {

// Each takes one element out of the table and returns how the expansion
// takes it (unite_a, unite_b, name, weight, negate); or returns nothing and
// leaves the table as it was.
std::optional<Contraction> maxsou(Table& t);
std::optional<Contraction> degener(Table& t);
std::optional<Contraction> nodred(Table& t);

}  // namespace sym
