// How the separation searches at two to five nodes form and rate their
// candidates: the hub node, the chain edges, the order in which separator
// lists are tried, the share and deviation of a marking, the tolerance
// window and the touch test.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <type_traits>

#include "symexp/decompose/connectivity.h"
#include "symexp/graph/element.h"

namespace sym {

constexpr int kMaxSeparators = 5;
using Separators = std::array<NodeChar, kMaxSeparators>;

// The number of the first E edges that have x as an end; a loop at x
// counts once.
inline int degree(NodeChar x, const EdgeList& edges, int E) {
  int d = 0;
  for (int i = 0; i < E; ++i)
    if (edges[i].end_a == x || edges[i].end_b == x) ++d;
  return d;
}

// The first node of the (nonempty) list with the greatest degree over the
// element edges.
inline NodeChar hub_node(const NodeList& list, const EdgeList& edges, int E) {
  std::array<int, 256> d;  // set at the list's nodes only
  for (NodeChar x : list) d[x] = 0;
  for (int i = 0; i < E; ++i) {
    ++d[edges[i].end_a];
    if (edges[i].end_b != edges[i].end_a) ++d[edges[i].end_b];
  }
  NodeChar hub = list[0];
  for (int i = 1; i < list.size(); ++i)
    if (d[list[i]] > d[hub]) hub = list[i];
  return hub;
}

// Appends an edge of no element (tag 0) between every two consecutive nodes
// of the list, the earlier node as end_a. The searches follow them like
// element edges, so every run of consecutive non-separator nodes of the list
// falls wholly into one part.
inline void append_chain(EdgeList& edges, const NodeList& list) {
  for (int i = 0; i + 1 < list.size(); ++i)
    edges.push_back(Edge{list[i], list[i + 1], 0});
}

// Calls visit(separators) for every choice of k-1 nodes of the list without
// the hub node, by positions p1 < p2 < ... in lexicographic order, until a
// visit that returns a bool returns false. The hub
// node leads the separator list for k = 3 and ends it for k = 4 and 5; the
// chosen nodes follow their positions. The last entry is the reference
// node of the combination.
template <typename Visit>
void for_each_separator_list(const NodeList& reduced, NodeChar hub, int k,
                             Visit visit) {
  const int n = reduced.size();
  const int choose = k - 1;
  if (choose > n) return;
  std::array<int, kMaxSeparators> pos{};
  for (int i = 0; i < choose; ++i) pos[i] = i;
  const int first_chosen = k == 3 ? 1 : 0;
  for (;;) {
    Separators seps{};
    for (int i = 0; i < choose; ++i) seps[first_chosen + i] = reduced[pos[i]];
    seps[k == 3 ? 0 : k - 1] = hub;
    const std::span<const NodeChar> list(seps.data(), k);
    if constexpr (std::is_same_v<decltype(visit(list)), bool>) {
      if (!visit(list)) return;
    } else {
      visit(list);
    }
    int i = choose - 1;
    while (i >= 0 && pos[i] == n - choose + i) --i;
    if (i < 0) return;
    ++pos[i];
    for (int j = i + 1; j < choose; ++j) pos[j] = pos[j - 1] + 1;
  }
}

// The remaining fraction of the counted edges, as a 32-bit float.
inline float share_of(int reached, int counted) {
  return static_cast<float>(counted - reached) / static_cast<float>(counted);
}

inline float deviation(float share) { return std::fabs(share - 0.5f); }

// The window of accepted shares around one half; its bounds are formed from
// the float tolerance in double precision. Closed for three to five
// separators, open for two.
inline bool in_closed_window(float share, float tolerance) {
  const double x = tolerance;
  return share >= 0.5 - x && share <= 0.5 + x;
}

inline bool in_open_window(float share, float tolerance) {
  const double x = tolerance;
  return share > 0.5 - x && share < 0.5 + x;
}

// True when every separator is an end (saved end_a or end_b) of at least
// one reached and at least one remaining edge among the first T.
inline bool touches_both_parts(int T, const EdgeList& edges,
                               const SavedEnds& saved,
                               std::span<const NodeChar> separators) {
  for (NodeChar s : separators) {
    bool reached = false;
    bool remaining = false;
    for (int i = 0; i < T; ++i) {
      if (saved[i] != s && edges[i].end_b != s) continue;
      (is_marked(edges[i]) ? reached : remaining) = true;
    }
    if (!reached || !remaining) return false;
  }
  return true;
}

// The same test from the incidence lists of the edges, built from the ends
// before any marking: only the edges at the separators are looked at.
inline bool touches_both_parts(int T, const EdgeList& edges,
                               const EdgeIncidence& incidence,
                               std::span<const NodeChar> separators) {
  for (NodeChar s : separators) {
    bool reached = false;
    bool remaining = false;
    for (const int* i = incidence.begin(s); i != incidence.end(s); ++i) {
      if (*i >= T) break;
      (is_marked(edges[static_cast<std::size_t>(*i)]) ? reached : remaining) = true;
      if (reached && remaining) break;
    }
    if (!reached || !remaining) return false;
  }
  return true;
}

}  // namespace sym
