// Forced elements: taking one out with the contraction of its two edges, and
// the choice of the pivot when none is left.
#pragma once

#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// Takes the last element whose weight is not positive, fills row_from,
// row_to, col_from, col_to, name, weight and negate, and returns 1; returns
// 0 and changes nothing when there is none.
std::int16_t ideal(Table& t, Contraction& k);

// Contracts the taken element's edges in the rest of the table.
void tighten(NodeChar row_from, NodeChar row_to, NodeChar col_from,
             NodeChar col_to, Table& t);

// Chooses the pivot: pos receives its index, or -1; returns 1 when found.
std::int16_t noideal(const Table& t, int& pos);

}  // namespace sym
