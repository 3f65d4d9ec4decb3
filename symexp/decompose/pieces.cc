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

void Pieces::rebuild(const EdgeList& edges, int E, const EdgeIncidence& incidence,
                     const NodeList& nodes, std::span<const NodeChar> removed) {
  for (NodeChar x : nodes) removed_[x] = false;
  for (NodeChar p : removed) removed_[p] = true;
  std::array<int, 256> sep_deg, sep_up, inner_deg;
  for (NodeChar x : nodes) {
    disc_[x] = 0;
    up_[x] = sep_deg[x] = sep_up[x] = inner_deg[x] = 0;
  }
  struct Frame {
    NodeChar x;
    int parent_edge;
    const int* next;
    const int* end;
  };
  std::array<Frame, 256> stack;
  std::array<NodeChar, 256> post;
  int posts = 0;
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
        post[posts++] = x;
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
  for (int i = 0; i < E; ++i) {
    const Edge& e = edges[static_cast<std::size_t>(i)];
    if (e.end_a == e.end_b || removed_[e.end_a] || removed_[e.end_b]) continue;
    ++up_[disc_[e.end_a] < disc_[e.end_b] ? e.end_a : e.end_b];
    ++inner_deg[e.end_a];
    ++inner_deg[e.end_b];
  }
  for (int n = 0; n < posts; ++n) {
    const NodeChar x = post[n];
    sub_deg_[x] = deg_[x];
    sub_up_[x] = up_[x];
  }
  for (int n = 0; n < posts; ++n) {
    const NodeChar x = post[n];
    const NodeChar p = parent_[x];
    if (p == x) continue;
    sub_deg_[p] += sub_deg_[x];
    sub_up_[p] += sub_up_[x];
    if (low_[x] >= disc_[p]) {
      sep_deg[p] += sub_deg_[x];
      sep_up[p] += sub_up_[x];
    }
  }
  for (int n = 0; n < posts; ++n) {
    const NodeChar w = post[n];
    const NodeChar r = root_[w];
    rest_[w] = (sub_deg_[r] - deg_[w] - sep_deg[w]) - (sub_up_[r] - inner_deg[w] - sep_up[w]);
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
