/*
 * Ranks nodes by degree, links a node list with edges of tag 0, and checks that a marking leaves
 * each separator with edges in both parts.
 */
#include "symexp/decompose/candidates.h"

namespace sym {

NodeChar hub_node(const NodeList& list, const EdgeList& edges, int E) {
  std::array<int, 256> d;  // set at the list's nodes only
  for (NodeChar x : list) d[x] = 0;
  for (int i = 0; i < E; ++i) {
    ++d[edges[i].end_a];
    if (edges[i].end_b != edges[i].end_a) ++d[edges[i].end_b];
  }
  NodeChar hub = list[0];
  // The strict comparison keeps the earlier node on a tie.
  for (int i = 1; i < list.size(); ++i)
    if (d[list[i]] > d[hub]) hub = list[i];
  return hub;
}

void append_chain(EdgeList& edges, const NodeList& list) {
  // Nodes 1, 0, 2 give edges 10 and 02; a single node gives none.
  for (int i = 0; i + 1 < list.size(); ++i) edges.push_back(Edge{list[i], list[i + 1], 0});
}

bool touches_both_parts(int T, const EdgeList& edges, const SavedEnds& saved,
                        std::span<const NodeChar> separators) {
  for (NodeChar s : separators) {
    bool reached = false;
    bool remaining = false;
    for (int i = 0; i < T; ++i) {
      // Marking overwrites end_a, so the true first end is read from saved.
      if (saved[i] != s && edges[i].end_b != s) continue;
      (is_marked(edges[i]) ? reached : remaining) = true;
    }
    if (!reached || !remaining) return false;
  }
  return true;
}

bool touches_both_parts(int T, const EdgeList& edges, const EdgeIncidence& incidence,
                        std::span<const NodeChar> separators) {
  for (NodeChar s : separators) {
    bool reached = false;
    bool remaining = false;
    for (const int* i = incidence.begin(s); i != incidence.end(s); ++i) {
      // Stopping here relies on ascending edge indices in each list; edges from T on must not
      // count.
      if (*i >= T) break;
      (is_marked(edges[static_cast<std::size_t>(*i)]) ? reached : remaining) = true;
      if (reached && remaining) break;
    }
    if (!reached || !remaining) return false;
  }
  return true;
}

}  // namespace sym
