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
  // under its end_b only (its end_a holds the visited mark). Only the nodes
  // of the edges are set up, so a build costs in the size of the list.
  void build(const EdgeList& edges, int T) {
    if (++built_ == 0) {
      listed_.fill(0);
      built_ = 1;
    }
    int nodes = 0;
    auto count = [&](NodeChar x) {
      if (listed_[x] != built_) {
        listed_[x] = built_;
        end_[x] = 0;
        order_[nodes++] = x;
      }
      ++end_[x];
    };
    for (int i = 0; i < T; ++i) {
      count(edges[i].end_a);
      if (edges[i].end_b != edges[i].end_a) count(edges[i].end_b);
    }
    int at = 0;
    for (int n = 0; n < nodes; ++n) {
      const NodeChar x = order_[n];
      first_[x] = at;
      at += end_[x];
      end_[x] = first_[x];  // filled up to its end below
    }
    index_.resize(static_cast<std::size_t>(at));
    for (int i = 0; i < T; ++i) {
      index_[static_cast<std::size_t>(end_[edges[i].end_a]++)] = i;
      if (edges[i].end_b != edges[i].end_a)
        index_[static_cast<std::size_t>(end_[edges[i].end_b]++)] = i;
    }
    restart_cursors();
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
    if (listed_[x] != built_) return -1;
    int& c = cursor(x);
    const int end = end_[x];
    while (c < end) {
      const int i = index_[static_cast<std::size_t>(c)];
      if (unmarked(i)) return i;
      ++c;
    }
    return -1;
  }

  // The edges at x, in index order.
  const int* begin(NodeChar x) const {
    return listed_[x] == built_ ? index_.data() + first_[x] : nullptr;
  }
  const int* end(NodeChar x) const {
    return listed_[x] == built_ ? index_.data() + end_[x] : nullptr;
  }

 private:
  int& cursor(NodeChar x) {
    if (stamp_[x] != generation_) {
      stamp_[x] = generation_;
      pos_[x] = first_[x];
    }
    return pos_[x];
  }

  // first_, end_ and the cursors are valid for the nodes listed by the
  // latest build only.
  std::array<std::uint32_t, 256> listed_{};
  std::uint32_t built_ = 0;
  std::array<int, 256> first_;
  std::array<int, 256> end_;
  std::array<NodeChar, 256> order_;
  std::vector<int> index_;
  std::array<int, 256> pos_;
  std::array<std::uint32_t, 256> stamp_{};
  std::uint32_t generation_ = 0;
};

}  // namespace sym
