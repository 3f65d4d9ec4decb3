// Elements that close a cycle with forced elements: every common spanning
// tree holds the forced elements, so an element that closes a cycle with
// them lies in none and is deleted, and forced elements that close a cycle
// themselves leave no tree at all.
#pragma once

#include <cstdint>
#include <vector>

#include "symexp/graph/element.h"
#include "symexp/graph/pairs.h"

namespace sym {

// The lists of the sweep for tables with more than eight forced elements,
// kept from sweep to sweep so that they keep their room.
struct ClosingScratch {
  std::vector<pairs::Pair> rows, cols;  // the pairs of the forced elements
  std::vector<std::uint16_t> at;        // node << 8 | other end
  pairs::KeySet forced, closing_row, closing_col;
};

// `triangl` and then, unless it finds no common tree, `redu`, in one sweep
// (without their count of nodes, which `simply` makes itself): deletes every
// element that is not forced and closes a triangle or a parallel pair with
// forced ones. True when forced elements close one themselves; the table is
// then unchanged.
bool delete_closing(Table& t, ClosingScratch& scratch);

}  // namespace sym
