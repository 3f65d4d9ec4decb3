// The order of a table's elements in which a fixed-order expansion takes
// the table apart node by node: every sub-table reached by different paths
// then differs only at the few nodes between the elements already taken
// and those left, so that such sub-tables meet (the shared mode's keys).
#pragma once

#include <vector>

#include "symexp/graph/element.h"

namespace sym {

// Whether some element has an edge with no end at the datum: a table of
// elements as a circuit's branches give them, not one of matrix entries
// (whose row and column edges all end at the datum).
bool has_own_ends(const Table& t);

// The nodes other than the datum in the order in which they are taken:
// each time the node whose elements, taken next, leave the fewest nodes
// that have elements both taken and left (the frontier); on a tie the node
// with the fewest elements left, then the one that comes first in the table. Every node of the
// table is in the list.
std::vector<NodeChar> elimination_order(const Table& t);

// Which ends of an element place it: all four, or the row edge's only (a
// table of matrix entries then goes row by row, a Laplace expansion along
// each row in turn, in the order the rows are eliminated).
enum class Grouping { kAllEnds, kRowEnds };

// Puts the elements in order of the first of their ends (as `by` says),
// other than the datum, in `order`: those at order[0] first, then the rest
// at order[1], and so on; elements with no such end last. A stable order:
// elements of one group keep the order they had. Ends missing from `order`
// count as after every listed node.
void order_by_nodes(Table& t, const std::vector<NodeChar>& order, Grouping by);

}  // namespace sym
