// Cut nodes of the union of both graphs: the nodes whose removal leaves the
// rest of the edges in more than one piece. The one-node separation search
// uses them to know, without searching, which nodes cannot separate.
#pragma once

#include <bitset>

#include "symexp/graph/edge_incidence.h"
#include "symexp/graph/element.h"

namespace sym {

struct CutNodes {
  // Every node of the edges lies in one piece.
  bool connected = false;
  std::bitset<256> cut;
};

// The cut nodes of the first E edges of a list without marks, listed in
// `incidence`, whose nodes are `list`; loops play no part. One depth-first
// pass over the edges, on an explicit stack.
CutNodes cut_nodes(const EdgeList& edges, const EdgeIncidence& incidence, const NodeList& list);

}  // namespace sym
