// The reference forms of the passes and searches, written as their
// definitions read, for the tests to hold the fast forms against: `triangl`
// and `redu` pass by pass (the expansion closes forced cycles in one sweep),
// the node list read from the edge list (`copyact`, `verstr`; the expansion
// reads it from the table at once), and the marking search as a plain
// recursion over the whole edge list. Beside them `close_forced`, the
// expansion's sweep with the count of nodes of the definition, as the
// tests compare it with the scans.
#pragma once

#include <string>

#include "symexp/graph/element.h"
#include "symexp/graph/forced_cycles.h"

namespace sym::testing {

// Delete the elements that close a triangle (`triangl`) or a parallel pair
// (`redu`) with forced elements, by scanning every pair: for every forced A
// (and B), every other element closing a cycle with them is deleted in index
// order. True when the table has no common spanning tree: a forced element
// closes such a cycle, or a node was lost; the table is then left as the
// scan stopped.
bool triangl(Table& t);
bool redu(Table& t);

// `triangl` and then, unless it finds no common tree, `redu`, by the
// expansion's one sweep (`delete_closing`) and a count of the nodes before
// and after it: true when the table has no common spanning tree.
bool close_forced(Table& t, ClosingScratch& scratch);

// Writes the 2n edges of the table into edges (resized to 2n): edge 2k is the
// row edge of element k, edge 2k+1 its column edge. Tags are left as they
// were for edges that existed, 0 for new ones.
void copyact(const Table& t, EdgeList& edges);

// The node list of the first n edges, end_a before end_b.
NodeList verstr(const EdgeList& edges, std::size_t n);

// The marking search as the recursion that scans the whole list at every
// level, early ends included (see `bond`): from v, never through a stop,
// stops[0] the start node. Marks the edges it follows and returns their
// count.
int scanning_bond(int T, EdgeList& edges, NodeChar v, const std::string& stops);

// What the marking search from stops[0] marks, found without searching: the
// edges at the start node that lead to stop nodes and come before the first
// edge leading elsewhere, and every edge with an end in the region reached
// through that edge without passing a stop node. One '0' or '1' per edge.
std::string region_marks(const EdgeList& edges, const std::string& stops);

}  // namespace sym::testing
