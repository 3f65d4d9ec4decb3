#include "symexp/decompose/pieces.h"

#include <algorithm>

namespace sym {

// A depth-first pass over the graph without P: every edge joins a node to
// one of its ancestors, so the subtree of a child c of w is a piece of its
// own once w is gone exactly when no edge leads from it above w (low[c] at
// least disc[w]); what is left of w's tree beside those subtrees is one
// more piece. The element edges with an end in a set X of nodes are the
// sum of their degrees less the edges inside X, and an edge between two
// nodes lies inside a subtree exactly when its upper end does.
void Pieces::build(const EdgeList& edges, int E, const EdgeIncidence& incidence,
                   const NodeList& nodes, std::span<const NodeChar> removed) {
  for (NodeChar x : nodes) {
    int d = 0;
    for (const int* i = incidence.begin(x); i != incidence.end(x) && *i < E; ++i) ++d;
    deg_[x] = d;
  }
  rebuild(edges, E, incidence, nodes, removed);
}

// The work of a rebuild beside the members: the counts at the separated
// subtrees and the nodes in post order.
struct Pieces::Sums {
  std::array<int, 256> sep_deg;    // element edges at the separated subtrees of a node
  std::array<int, 256> sep_up;     // and those inside them
  std::array<int, 256> inner_deg;  // element edges at a node that avoid P, loops excluded
  std::array<NodeChar, 256> post;  // the nodes outside P in post order
  int posts = 0;
};

void Pieces::rebuild(const EdgeList& edges, int E, const EdgeIncidence& incidence,
                     const NodeList& nodes, std::span<const NodeChar> removed) {
  Sums sums;
  clear(nodes, removed, sums);
  search_forest(edges, incidence, nodes, sums);
  count_inner_edges(edges, E, sums);
  sum_subtrees(sums);
  count_rests(sums);
}

void Pieces::clear(const NodeList& nodes, std::span<const NodeChar> removed, Sums& sums) {
  for (NodeChar x : nodes) removed_[x] = false;
  for (NodeChar p : removed) removed_[p] = true;
  for (NodeChar x : nodes) {
    disc_[x] = 0;
    up_[x] = sums.sep_deg[x] = sums.sep_up[x] = sums.inner_deg[x] = 0;
  }
}

// The depth-first forest of the graph without P, on an explicit stack:
// discovery order, low points, subtree sizes, parents and roots, and the
// nodes in post order.
void Pieces::search_forest(const EdgeList& edges, const EdgeIncidence& incidence,
                           const NodeList& nodes, Sums& sums) {
  struct Frame {
    NodeChar x;
    int parent_edge;
    const int* next;
    const int* end;
  };
  std::array<Frame, 256> stack;
  int time = 0;
  for (NodeChar r : nodes) {
    if (removed_[r] || disc_[r] != 0) continue;
    int depth = 0;
    disc_[r] = low_[r] = ++time;
    by_disc_[time] = r;
    size_[r] = 1;
    parent_[r] = r;
    root_[r] = r;
    stack[depth++] = {r, -1, incidence.begin(r), incidence.end(r)};
    while (depth > 0) {
      Frame& f = stack[depth - 1];
      if (f.next == f.end) {
        const NodeChar x = f.x;
        sums.post[sums.posts++] = x;
        if (--depth > 0) {
          const NodeChar p = parent_[x];
          low_[p] = std::min(low_[p], low_[x]);
          size_[p] += size_[x];
        }
        continue;
      }
      const int i = *f.next++;
      const Edge& e = edges[static_cast<std::size_t>(i)];
      const NodeChar o = e.end_a == f.x ? e.end_b : e.end_a;
      if (o == f.x || removed_[o] || i == f.parent_edge) continue;
      if (disc_[o] != 0) {
        low_[f.x] = std::min(low_[f.x], disc_[o]);
        continue;
      }
      disc_[o] = low_[o] = ++time;
      by_disc_[time] = o;
      size_[o] = 1;
      parent_[o] = f.x;
      root_[o] = r;
      stack[depth++] = {o, i, incidence.begin(o), incidence.end(o)};
    }
  }
}

// The element edges between two nodes outside P, each counted at its upper
// end in the forest and at both its ends.
void Pieces::count_inner_edges(const EdgeList& edges, int E, Sums& sums) {
  for (int i = 0; i < E; ++i) {
    const Edge& e = edges[static_cast<std::size_t>(i)];
    if (e.end_a == e.end_b || removed_[e.end_a] || removed_[e.end_b]) continue;
    ++up_[disc_[e.end_a] < disc_[e.end_b] ? e.end_a : e.end_b];
    ++sums.inner_deg[e.end_a];
    ++sums.inner_deg[e.end_b];
  }
}

// The degrees and the inner edges summed over every subtree, and over the
// subtrees of a node's children that are pieces of their own without it.
void Pieces::sum_subtrees(Sums& sums) {
  for (int n = 0; n < sums.posts; ++n) {
    const NodeChar x = sums.post[n];
    sub_deg_[x] = deg_[x];
    sub_up_[x] = up_[x];
  }
  for (int n = 0; n < sums.posts; ++n) {
    const NodeChar x = sums.post[n];
    const NodeChar p = parent_[x];
    if (p == x) continue;
    sub_deg_[p] += sub_deg_[x];
    sub_up_[p] += sub_up_[x];
    if (low_[x] >= disc_[p]) {
      sums.sep_deg[p] += sub_deg_[x];
      sums.sep_up[p] += sub_up_[x];
    }
  }
}

// For every node w, the element edges with an end in the rest of w's tree:
// all of the tree's but those at w and in its separated subtrees.
void Pieces::count_rests(const Sums& sums) {
  for (int n = 0; n < sums.posts; ++n) {
    const NodeChar w = sums.post[n];
    const NodeChar r = root_[w];
    rest_[w] = (sub_deg_[r] - deg_[w] - sums.sep_deg[w]) -
               (sub_up_[r] - sums.inner_deg[w] - sums.sep_up[w]);
  }
}

int Pieces::reached(NodeChar w, NodeChar u) const {
  if (root_[u] != root_[w]) {
    const NodeChar r = root_[u];
    return sub_deg_[r] - sub_up_[r];
  }
  const NodeChar c = separated_child(w, u);
  return c == w ? rest_[w] : sub_deg_[c] - sub_up_[c];
}

}  // namespace sym
