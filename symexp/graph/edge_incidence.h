// Edges by node for the depth-first marking searches: for every node, the
// indices of the edges that have it as an end, in index order, and a cursor
// per node that a search moves past the edges it has marked.
//
// A search that scans the whole edge list from its start at every node it
// reaches takes, at each node, the first unmarked edge that has the node as
// an end. Marks only grow during one search, so every edge before a node's
// cursor is marked, and walking the node's list from its cursor finds that
// same edge without looking at the edges of other nodes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "symexp/graph/element.h"

namespace sym {

class EdgeIncidence {
 public:
  // Lists the first T edges under their ends as they are now; an edge with
  // both ends at one node is listed once. An edge marked already is listed
  // under its end_b only (its end_a holds the visited mark).
  void build(const EdgeList& edges, int T) {
    std::array<int, 257> count{};
    for (int i = 0; i < T; ++i) {
      ++count[edges[i].end_a];
      if (edges[i].end_b != edges[i].end_a) ++count[edges[i].end_b];
    }
    first_[0] = 0;
    for (int x = 0; x < 256; ++x) first_[x + 1] = first_[x] + count[x];
    index_.resize(static_cast<std::size_t>(first_[256]));
    std::array<int, 256> fill;
    for (int x = 0; x < 256; ++x) fill[x] = first_[x];
    for (int i = 0; i < T; ++i) {
      index_[fill[edges[i].end_a]++] = i;
      if (edges[i].end_b != edges[i].end_a) index_[fill[edges[i].end_b]++] = i;
    }
    stamp_.fill(0);
    generation_ = 1;
  }

  // Forgets every cursor: the next search starts each list from the front.
  void restart_cursors() {
    if (++generation_ == 0) {
      stamp_.fill(0);
      generation_ = 1;
    }
  }

  // The first edge at x from the cursor on that the predicate calls
  // unmarked, with the cursor moved up to it; -1 when there is none. The
  // cursor stays on the edge found: the caller marks it before asking again.
  template <typename Unmarked>
  int next_unmarked(NodeChar x, Unmarked unmarked) {
    int& c = cursor(x);
    const int end = first_[x + 1];
    while (c < end) {
      const int i = index_[static_cast<std::size_t>(c)];
      if (unmarked(i)) return i;
      ++c;
    }
    return -1;
  }

  // The edges at x, in index order.
  const int* begin(NodeChar x) const { return index_.data() + first_[x]; }
  const int* end(NodeChar x) const { return index_.data() + first_[x + 1]; }

 private:
  int& cursor(NodeChar x) {
    if (stamp_[x] != generation_) {
      stamp_[x] = generation_;
      pos_[x] = first_[x];
    }
    return pos_[x];
  }

  std::array<int, 257> first_{};
  std::vector<int> index_;
  std::array<int, 256> pos_{};
  std::array<std::uint32_t, 256> stamp_{};
  std::uint32_t generation_ = 0;
};

}  // namespace sym
