// Pieces of the union graph without some separators. The searches for three
// to five separators try every further node w beside a fixed set P of the
// others; one depth-first pass over the graph without P tells, for every w
// at once, into which pieces the graph without P and w falls and how many
// element edges have an end in each piece. A marking search from a
// separator marks exactly the edges at one such piece (and some edges
// between separators), so its count follows without searching.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "symexp/graph/edge_incidence.h"
#include "symexp/graph/element.h"

namespace sym {

class Pieces {
 public:
  // Takes the graph of all edges of the list (element edges first, E of
  // them), as listed in `incidence`, with the nodes `nodes`; `removed` are
  // the nodes P. Edges at P play no part in the pieces, but an element edge
  // from a piece to P counts for the piece.
  void build(const EdgeList& edges, int E, const EdgeIncidence& incidence, const NodeList& nodes,
             std::span<const NodeChar> removed);

  // The same for a graph whose element edges at every node were counted
  // by an earlier build over the same list: for many sets P in turn.
  void rebuild(const EdgeList& edges, int E, const EdgeIncidence& incidence, const NodeList& nodes,
               std::span<const NodeChar> removed);

  // The element edges with an end in the piece of the graph without P and w
  // that holds u (u is neither w nor in P).
  int reached(NodeChar w, NodeChar u) const;

  // A name of that piece: the same node for the nodes of one piece, and
  // different ones for different pieces.
  NodeChar piece_of(NodeChar w, NodeChar u) const {
    return root_[u] != root_[w] ? root_[u] : separated_child(w, u);
  }

  // Whether u lies in the piece named `piece` (as piece_of names it) of the
  // graph without P and w.
  bool in_piece(NodeChar w, NodeChar piece, NodeChar u) const {
    if (piece == w)  // the rest of w's tree
      return root_[u] == root_[w] && (!in_subtree(w, u) || separated_child(w, u) == w);
    if (root_[piece] != root_[w]) return root_[u] == piece;  // a tree of its own
    return in_subtree(piece, u);                             // a subtree below w
  }

  // Calls visit(x) for every node x of that piece.
  template <typename Visit>
  void for_each_node(NodeChar w, NodeChar u, Visit visit) const {
    NodeChar top = root_[u];
    bool rest = false;
    if (root_[u] == root_[w]) {
      const NodeChar c = separated_child(w, u);
      rest = c == w;
      if (!rest) top = c;
    }
    const int end = disc_[top] + size_[top];
    for (int d = disc_[top]; d < end;) {
      const NodeChar x = by_disc_[d];
      if (rest && (x == w || (parent_[x] == w && low_[x] >= disc_[w]))) {
        d += x == w ? 1 : size_[x];
        continue;
      }
      visit(x);
      ++d;
    }
  }

 private:
  struct Sums;
  // The phases of a rebuild.
  void clear(const NodeList& nodes, std::span<const NodeChar> removed, Sums& sums);
  void search_forest(const EdgeList& edges, const EdgeIncidence& incidence, const NodeList& nodes,
                     Sums& sums);
  void count_inner_edges(const EdgeList& edges, int E, Sums& sums);
  void sum_subtrees(Sums& sums);
  void count_rests(const Sums& sums);

  // The child of w whose subtree holds u and becomes a piece of its own
  // without w; w itself when u lies in the rest of w's tree.
  NodeChar separated_child(NodeChar w, NodeChar u) const {
    if (!in_subtree(w, u)) return w;
    NodeChar c = u;
    while (parent_[c] != w) c = parent_[c];
    return low_[c] >= disc_[w] ? c : w;
  }

  bool in_subtree(NodeChar top, NodeChar x) const {
    return disc_[x] >= disc_[top] && disc_[x] < disc_[top] + size_[top];
  }

  // Set by build for the nodes of the list outside P, the only ones read.
  std::array<bool, 256> removed_;
  std::array<int, 256> disc_;  // order of discovery from 1
  std::array<NodeChar, 257> by_disc_;
  std::array<int, 256> low_;
  std::array<int, 256> size_;  // nodes in the subtree
  std::array<NodeChar, 256> parent_;
  std::array<NodeChar, 256> root_;
  std::array<int, 256> deg_;  // element edges at the node, loops once
  std::array<int, 256> up_;   // element edges between two nodes, by upper end
  std::array<int, 256> sub_deg_;
  std::array<int, 256> sub_up_;
  std::array<int, 256> rest_;  // the rest piece of w's own piece tree
};

}  // namespace sym
