// Node utilities and table operations: node lists and counts, copies
// without one element, node merges, and the one removal rule.
#pragma once

#include <cstddef>

#include "symexp/graph/element.h"

namespace sym {

// Removes element k: later elements move one place down.
void remove_element(Table& t, std::size_t k);

// The node list of a table over both graphs: for every element in index
// order row_a, row_b, col_a, col_b.
NodeList nodes(const Table& t);

// The number of distinct nodes of a table, both graphs together.
int node(const Table& t);

// A copy of the table with element k left out.
Table delet(const Table& src, std::size_t k);

// Merges node x with node y in both graphs (node 0 always remains when it
// takes part) and removes every element that is then a loop in either graph.
void uniact(NodeChar x, NodeChar y, Table& t);

}  // namespace sym
