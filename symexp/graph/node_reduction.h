// Node reductions: elements that the structure of the two graphs decides
// are taken without branching.
#pragma once

#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// Each returns 1 when it took one element out of the table and filled the
// contraction record (unite_a, unite_b, name, weight, negate), 0 otherwise,
// in which case neither the table nor the record changed.
std::int16_t maxsou(Table& t, Contraction& k);
std::int16_t degener(Table& t, Contraction& k);
std::int16_t nodred(Table& t, Contraction& k);

}  // namespace sym
