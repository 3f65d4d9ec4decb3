// The separation searches without their shortcuts: every marking search
// is run and every test is made over the whole work edge list, candidate
// by candidate, as the searches are defined. The searches take this path
// when their shortcuts are switched off; with them on they must choose
// exactly the same.
#pragma once

#include "symexp/decompose/separation.h"
#include "symexp/graph/element.h"

namespace sym {

// The choice of `bisec2` to `bisec5` (k separators) with every search run.
SeparationChoice plain_separation_at(const Table& t, int k, float tolerance);

// The position in the table's node list of the node at which `bisec1`
// separates, searched from every node in list order; -1 when there is
// none. The work edge list is left with that search's marks.
int plain_one_node_search(const NodeList& list, EdgeList& edges, int E);

}  // namespace sym
