// The searches for a separation of a table at one to five nodes into two
// parts whose determinants combine into the table's determinant: the
// searching half of `bisec1` to `bisec5`. They only search and return what
// they found; the expansion combines the parts and writes them.
#pragma once

#include <array>
#include <vector>

#include "symexp/decompose/connectivity.h"
#include "symexp/graph/element.h"
#include "symexp/graph/shortcuts.h"

namespace sym {

// The lists of the searches, kept from search to search so that they keep
// their room. Every search is over before the expansion goes on into the
// parts, so one serves a whole expansion.
struct SearchScratch {
  SearchSpace space;
  EdgeList edges;   // the work edge list of the searches at two to five nodes
  SavedEnds saved;  // its ends before any marking
  std::vector<int> direct, prefix_direct;  // direct separator edges
};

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
// search leaves some edge unreached and splits no element. With
// use.cut_nodes on only the nodes that can separate are searched.
SeparationChoice one_node_separation(const Table& t, const Shortcuts& use, SearchScratch& scratch);

// The search of `bisec2` to `bisec5` (k separators): the node of greatest
// degree as one separator, every choice of the others tried, and the
// candidate kept whose parts are closest to an even split, within one half
// plus or minus the tolerance. With use.search_counts off it is
// plain_separation_at.
SeparationChoice separation_at(const Table& t, int k, float tolerance, const Shortcuts& use,
                               SearchScratch& scratch);

}  // namespace sym
