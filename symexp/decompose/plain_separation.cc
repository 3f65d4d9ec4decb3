/*
 * Looks for nodes that split a table's graph into two parts, trying candidates in turn on one work
 * edge list. A marking search overwrites edge ends in that list, the independence test then
 * rejects the marked part or settles its count, and the rated searches keep the smallest
 * deviation. Saved ends must therefore be put back before another search starts. The rated
 * searches copy the winning marked list into their result, while the one-node search leaves its
 * marks in the caller's list.
 */
#include "symexp/decompose/plain_separation.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "symexp/decompose/candidates.h"
#include "symexp/decompose/connectivity.h"
#include "symexp/graph/element_table.h"

namespace sym {
namespace {

// The hub node and every pair of it with another node of the whole list.
SeparationChoice plain_two_node_choice(const Table& t, float tolerance) {
  SeparationChoice c;
  if (t.empty()) return c;
  const NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  const NodeChar hub = hub_node(list, edges, E);
  // The hub is still in the list, so the chain includes it; the counts below run over all T edges,
  // chain edges included.
  append_chain(edges, list);
  const int T = static_cast<int>(edges.size());
  const SavedEnds saved = save_ends(edges);
  float best = 1.0f;
  for (NodeChar w : list) {
    if (w == hub) continue;
    restore_ends(edges, saved);
    const NodeChar seps[] = {hub, w};
    const int marked = bond(T, edges, hub, seps);
    if (marked == T || marked == 1) continue;
    const std::optional<int> whole = indep(T, edges, saved, seps, marked);
    // The independence test can change the count, so the limit of all edges but one applies to its
    // result, not to `marked`.
    if (!whole || *whole == T - 1) continue;
    const float share = share_of(*whole, T);
    if (!in_open_window(share, tolerance) || !(deviation(share) < best) ||
        !touches_both_parts(T, edges, saved, seps))
      continue;
    best = deviation(share);
    c.separators = {hub, w};
    c.edges = edges;
    c.found = true;
  }
  c.E = E;
  return c;
}

}  // namespace

SeparationChoice plain_separation_at(const Table& t, int k, float tolerance) {
  if (k == 2) return plain_two_node_choice(t, tolerance);
  SeparationChoice c;
  if (t.empty()) return c;
  NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  const NodeChar hub = hub_node(list, edges, E);
  // The hub must go before the chain is appended, so that no chain edge is built for it.
  list.erase_at(list.index_of(hub));
  append_chain(edges, list);
  const int T = static_cast<int>(edges.size());
  const SavedEnds saved = save_ends(edges);
  // The marking search from separator `from`, all k separators as stops.
  auto search = [&](std::span<const NodeChar> seps, int from) {
    std::vector<NodeChar> stops{seps[from]};
    for (int i = 0; i < k; ++i)
      if (i != from) stops.push_back(seps[i]);
    restore_ends(edges, saved);
    return bond(T, edges, seps[from], stops);
  };
  float best = 1.0f;
  for_each_separator_list(list, hub, k, [&](std::span<const NodeChar> seps) {
    int from = 0, smallest = 0;
    for (int s = 0; s < k; ++s) {
      // With E = 10 and counts 3, 6 and 4 the distances are 4, 2 and 2: the second separator is
      // taken, as the first among equals.
      const int d = std::abs(E - 2 * search(seps, s));
      if (s == 0 || d < smallest) {
        smallest = d;
        from = s;
      }
    }
    // The search from `from` runs again because the loop above leaves only the marks of the last
    // separator.
    if (const std::optional<int> reached = indep(E, edges, saved, seps, search(seps, from))) {
      const float share = share_of(*reached, E);
      if (in_closed_window(share, tolerance) && touches_both_parts(E, edges, saved, seps) &&
          deviation(share) < best) {
        best = deviation(share);
        std::copy(seps.begin(), seps.end(), c.separators.begin());
        c.edges = edges;
        c.found = true;
      }
    }
    restore_ends(edges, saved);
  });
  c.E = E;
  return c;
}

int plain_one_node_search(const NodeList& list, EdgeList& edges, int E) {
  const SavedEnds saved = save_ends(edges);
  for (int n = 0; n < list.size(); ++n) {
    const NodeChar stops[] = {list[n]};
    // The independence test needs the marks of the search, so it runs second, and only when some
    // edge was left unreached.
    if (bond(E, edges, stops[0], stops) != E && indep1(E, edges)) return n;
    restore_ends(edges, saved);
  }
  return -1;
}

}  // namespace sym
