#include "symexp/decompose/separation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "symexp/decompose/candidates.h"
#include "symexp/decompose/combination.h"
#include "symexp/decompose/connectivity.h"
#include "symexp/graph/element_table.h"

namespace sym {

namespace {

// Runs the marking search from separator `from` with all separators as
// stops over a list without marks; returns the number of element edges it
// reached. space.marked then lists the edges it marked.
int search_from(int T, EdgeList& edges, SearchSpace& space,
                std::span<const NodeChar> seps, int from) {
  Separators stops{};
  int n = 0;
  stops[n++] = seps[from];
  for (int i = 0; i < static_cast<int>(seps.size()); ++i)
    if (i != from) stops[n++] = seps[i];
  int reached = 0;
  bond(T, edges, space, seps[from],
       std::span<const NodeChar>(stops.data(), n), reached);
  return reached;
}

// Runs the search from every separator and leaves the list marked as the
// search from the one that comes closest to reaching half the E element
// edges (the first in list order among equals) marks it, with space.marked
// listing those edges; returns the number of element edges it reached. The
// marks of the best start so far are kept aside, so that no search runs
// twice.
int most_balanced_marking(int T, int E, EdgeList& edges, SearchSpace& space,
                          const SavedEnds& saved,
                          std::span<const NodeChar> seps,
                          std::vector<int>& kept) {
  const int k = static_cast<int>(seps.size());
  int smallest = 0;
  int reached = 0;
  int from = 0;
  for (int s = 0; s < k; ++s) {
    const int r = search_from(T, edges, space, seps, s);
    const int d = std::abs(E - 2 * r);
    if (s == 0 || d < smallest) {
      smallest = d;
      reached = r;
      from = s;
      if (s != k - 1) kept.assign(space.marked.begin(), space.marked.end());
    }
    if (s == k - 1 && from == s) return reached;
    restore_ends(edges, saved, space.marked);
  }
  for (int i : kept) edges[static_cast<std::size_t>(i)].end_a = kVisited;
  space.marked.swap(kept);
  return reached;
}

// Separation at three to five nodes: the hub node and every choice of k-1
// other nodes; the candidate closest to an even split of the element edges
// within the window wins, the first in enumeration order among equals. A
// candidate that splits exactly in half cannot be beaten, so the
// enumeration ends there.
void bisec_k(Table& t, std::int16_t& stop, float tolerance, int k,
             const char* progress) {
  stop = 0;
  if (t.empty()) return;
  NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  const NodeChar hub = hub_node(list, edges, E);
  list.erase_at(list.index_of(hub));
  append_chain(edges, list);
  const int T = static_cast<int>(edges.size());
  const SavedEnds saved = save_ends(edges);
  SearchSpace space;
  space.build(edges, T);
  std::vector<int> kept;

  float best = 1.0f;
  Separators best_seps{};
  EdgeList best_edges;
  for_each_separator_list(list, hub, k, [&](std::span<const NodeChar> seps) {
    int reached = most_balanced_marking(T, E, edges, space, saved, seps, kept);
    if (indep_marked(edges, saved, seps, space.marked, reached) == 1) {
      const float share = share_of(reached, E);
      if (in_closed_window(share, tolerance) && deviation(share) < best &&
          touches_both_parts(E, edges, space.incidence, seps)) {
        best = deviation(share);
        std::copy(seps.begin(), seps.end(), best_seps.begin());
        best_edges = edges;
        stop = 1;
      }
    }
    restore_ends(edges, saved, space.marked);
    return best != 0.0f;
  });
  if (stop == 0) return;
  std::fputs(progress, stdout);
  form(E, best_edges, std::span<const NodeChar>(best_seps.data(), k), t);
}

}  // namespace

void bisec1(Table& t, std::int16_t& stop) {
  stop = 0;
  const NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  const SavedEnds saved = save_ends(edges);
  SearchSpace space;
  space.build(edges, E);
  for (NodeChar v : list) {
    int reached = 0;
    const NodeChar stops[] = {v};
    bond(E, edges, space, v, stops, reached);
    if (reached != E && indep1_marked(edges, space.marked) == 1) {
      std::fputs(" * ", stdout);
      stop = 1;
      form1(E, edges, t);
      return;
    }
    restore_ends(edges, saved, space.marked);
  }
}

// Separation at two nodes, the hub node and one other; as for three to five
// nodes, an exact half ends the search.
void bisec2(Table& t, std::int16_t& stop, float tolerance) {
  stop = 0;
  if (t.empty()) return;
  const NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  const NodeChar hub = hub_node(list, edges, E);
  append_chain(edges, list);
  const int T = static_cast<int>(edges.size());
  const SavedEnds saved = save_ends(edges);
  SearchSpace space;
  space.build(edges, T);

  float best = 1.0f;
  NodeChar best_w = hub;
  EdgeList best_edges;
  for (NodeChar w : list) {
    if (w == hub) continue;
    if (best == 0.0f) break;
    restore_ends(edges, saved, space.marked);
    space.marked.clear();
    int reached = 0;
    const NodeChar seps[] = {hub, w};
    bond(T, edges, space, hub, seps, reached);
    if (reached == T || reached == 1) continue;
    if (indep_marked(edges, saved, seps, space.marked, reached) == 0) continue;
    if (reached == T - 1) continue;
    const float share = share_of(reached, T);
    if (!in_open_window(share, tolerance) || !(deviation(share) < best) ||
        !touches_both_parts(T, edges, space.incidence, seps))
      continue;
    best = deviation(share);
    best_w = w;
    best_edges = edges;
    stop = 1;
  }
  if (stop == 0) return;
  std::fputs(" . ", stdout);
  form2(T, best_edges, hub, best_w, t);
}

void bisec3(Table& t, std::int16_t& stop, float tolerance) {
  bisec_k(t, stop, tolerance, 3, " ' ");
}

void bisec4(Table& t, std::int16_t& stop, float tolerance) {
  bisec_k(t, stop, tolerance, 4, " : ");
}

void bisec5(Table& t, std::int16_t& stop, float tolerance) {
  bisec_k(t, stop, tolerance, 5, " ^ ");
}
}  // namespace sym
