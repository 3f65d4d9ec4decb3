// The node pairs of an element's two edges, one per graph, keys for
// unordered pairs and sets of keys; shared by the simplification passes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// A set of keys, cleared by the words it touched.
class KeySet {
 public:
  bool has(std::uint16_t k) const { return bits_[k >> 6] >> (k & 63) & 1; }
  void add(std::uint16_t k) {
    std::uint64_t& w = bits_[k >> 6];
    if (w == 0) touched_.push_back(static_cast<std::uint16_t>(k >> 6));
    w |= std::uint64_t{1} << (k & 63);
  }
  void clear() {
    for (std::uint16_t w : touched_) bits_[w] = 0;
    touched_.clear();
  }

 private:
  std::array<std::uint64_t, 1024> bits_{};
  std::vector<std::uint16_t> touched_;
};

}  // namespace sym::pairs
