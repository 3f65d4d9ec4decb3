#include "symexp/decompose/cut_nodes.h"

#include <algorithm>
#include <array>

namespace sym {

// Tarjan's test: a node other than the root of the search is a cut node
// when some child's subtree reaches no node discovered before it; the root
// is one when it has two children or more. Parallel edges to the parent
// count as edges back to it, which changes no cut node.
CutNodes cut_nodes(const EdgeList& edges, const EdgeIncidence& incidence, const NodeList& list) {
  CutNodes out;
  if (list.empty()) {
    out.connected = true;
    return out;
  }
  struct Frame {
    NodeChar x;
    int parent_edge;
    const int* next;
  };
  std::array<int, 256> disc;  // 0: not reached yet; read at the list's nodes only
  std::array<int, 256> low;
  for (NodeChar x : list) disc[x] = 0;
  std::array<Frame, 256> stack;
  int depth = 0;
  int time = 0;
  int root_children = 0;
  const NodeChar root = list[0];
  disc[root] = low[root] = ++time;
  stack[depth++] = {root, -1, incidence.begin(root)};
  while (depth > 0) {
    Frame& f = stack[depth - 1];
    if (f.next == incidence.end(f.x)) {
      const NodeChar x = f.x;
      if (--depth > 0) {
        const NodeChar p = stack[depth - 1].x;
        low[p] = std::min(low[p], low[x]);
        if (p != root && low[x] >= disc[p]) out.cut.set(p);
      }
      continue;
    }
    const int i = *f.next++;
    const Edge& e = edges[static_cast<std::size_t>(i)];
    if (e.end_a == e.end_b || i == f.parent_edge) continue;
    const NodeChar y = e.end_a == f.x ? e.end_b : e.end_a;
    if (disc[y] != 0) {
      low[f.x] = std::min(low[f.x], disc[y]);
      continue;
    }
    if (f.x == root) ++root_children;
    disc[y] = low[y] = ++time;
    stack[depth++] = {y, i, incidence.begin(y)};
  }
  if (root_children >= 2) out.cut.set(root);
  out.connected = std::all_of(list.begin(), list.end(), [&](NodeChar x) { return disc[x] != 0; });
  return out;
}

}  // namespace sym
