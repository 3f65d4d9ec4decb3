// The searches for a separation of a table at one to five nodes into two
// parts whose determinants combine into the table's determinant: the
// searching half of `bisec1` to `bisec5`. They only search and return what
// they found; the expansion combines the parts and writes them.
#pragma once

#include <array>

#include "symexp/graph/element.h"

namespace sym {

// A separation found: its separators (the first k entries) and the work
// edge list with the marking of the reached part (E element edges, then the
// chain edges of the searches at two to five nodes). found is false, and
// the rest empty, when there is none.
struct SeparationChoice {
  bool found = false;
  std::array<NodeChar, 5> separators{};
  EdgeList edges;
  int E = 0;
};

// The search of `bisec1`: the first node of the node list whose marking
// search leaves some edge unreached and splits no element.
SeparationChoice one_node_separation(const Table& t);

// The search of `bisec2` to `bisec5` (k separators): the node of greatest
// degree as one separator, every choice of the others tried, and the
// candidate kept whose parts are closest to an even split, within one half
// plus or minus the tolerance.
SeparationChoice separation_at(const Table& t, int k, float tolerance);

}  // namespace sym
