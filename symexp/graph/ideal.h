// Forced elements: taking one out with the contraction of its two edges, and
// the choice of the pivot when none is left.
#pragma once

#include <cstddef>
#include <optional>

#include "symexp/graph/element.h"

namespace sym {

// Takes out the last element whose weight is not positive and returns how
// to take it: row_from, row_to, col_from, col_to, name, weight and negate;
// nothing, and the table unchanged, when there is none.
std::optional<Contraction> ideal(Table& t);

// Contracts the taken element's edges in the rest of the table.
void tighten(NodeChar row_from, NodeChar row_to, NodeChar col_from, NodeChar col_to, Table& t);

// Chooses the pivot: the index of its element, or nothing.
std::optional<std::size_t> noideal(const Table& t);

}  // namespace sym
