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

// The first node of the (nonempty) list with the greatest degree over the
// element edges (the first E), a loop counting once.
NodeChar hub_node(const NodeList& list, const EdgeList& edges, int E);

// Appends an edge of no element (tag 0) between every two consecutive nodes
// of the list, the earlier node as end_a. The searches follow them like
// element edges, so every run of consecutive non-separator nodes of the list
// falls wholly into one part.
void append_chain(EdgeList& edges, const NodeList& list);

// Calls visit(separators) for every choice of k-1 nodes of the list without
// the hub node, by positions p1 < p2 < ... in lexicographic order, until a
// visit that returns a bool returns false. The hub
// node leads the separator list for k = 3 and ends it for k = 4 and 5; the
// chosen nodes follow their positions. The last entry is the reference
// node of the combination.
template <typename Visit>
void for_each_separator_list(const NodeList& reduced, NodeChar hub, int k, Visit visit) {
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
bool touches_both_parts(int T, const EdgeList& edges, const SavedEnds& saved,
                        std::span<const NodeChar> separators);

// The same test from the incidence lists of the edges, built from the ends
// before any marking: only the edges at the separators are looked at.
bool touches_both_parts(int T, const EdgeList& edges, const EdgeIncidence& incidence,
                        std::span<const NodeChar> separators);

}  // namespace sym
