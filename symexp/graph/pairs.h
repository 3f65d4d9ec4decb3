// The node pairs of an element's two edges, one per graph, and keys for
// unordered pairs; shared by the simplification passes.
#pragma once

#include <cstdint>

#include "symexp/graph/element.h"

namespace sym::pairs {

enum class Graph { kRow, kCol };

struct Pair {
  NodeChar a, b;
};

inline Pair pair_of(const Element& e, Graph g) {
  return g == Graph::kRow ? Pair{e.row_a, e.row_b} : Pair{e.col_a, e.col_b};
}

inline bool same_pair(Pair p, Pair q) { return p.a == q.a && p.b == q.b; }
inline bool reversed_pair(Pair p, Pair q) { return p.a == q.b && p.b == q.a; }

// An unordered pair of nodes.
inline std::uint16_t key(NodeChar x, NodeChar y) {
  return static_cast<std::uint16_t>(x < y ? x << 8 | y : y << 8 | x);
}
inline std::uint16_t key(Pair p) { return key(p.a, p.b); }

}  // namespace sym::pairs
