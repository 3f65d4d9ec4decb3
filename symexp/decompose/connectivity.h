// The work edge list of the separation searches: building it from a table,
// the marking search that collects one part of a candidate separation, and
// the tests that every element lies wholly in one part.
//
// An edge is marked (belongs to the reached part) while its end_a holds
// kVisited; its true first end is then only in the caller's saved ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "symexp/graph/edge_incidence.h"
#include "symexp/graph/element.h"

namespace sym {

// The end_a of every edge before any search; writing them back clears all
// marks.
using SavedEnds = std::vector<NodeChar>;

inline bool is_marked(const Edge& e) { return e.end_a == kVisited; }

// Writes the 2n element edges of the table into edges (resized to 2n):
// edge 2i is the row edge of element i tagged +(i+1), edge 2i+1 its column
// edge tagged -(i+1). Returns the edge count 2n.
int transfor(const Table& t, EdgeList& edges);

// The end_a of every edge of the list.
SavedEnds save_ends(const EdgeList& edges);

// Writes the saved ends back, clearing every mark.
void restore_ends(EdgeList& edges, const SavedEnds& saved);

// Writes the saved ends of the listed edges back.
void restore_ends(EdgeList& edges, const SavedEnds& saved, std::span<const int> which);

// What the marking searches over one work edge list share: the edges at
// every node, taken from the ends before any marking, and the stack of a
// search. Build it once per list; it stays valid while the list is only
// marked and restored to its saved ends.
struct SearchSpace {
  // One level of the search: the node it scans from, and the edge whose
  // branch it has opened (-1 while none is open).
  struct Frame {
    NodeChar from;
    int taken;
  };
  void build(const EdgeList& edges, int T) { incidence.build(edges, T); }
  EdgeIncidence incidence;
  std::vector<Frame> stack;
  // The edges that the last search marked, in the order it marked them.
  std::vector<int> marked;
};

// The marking search over the first T edges, scanning from v, never passing
// through a stop node; stops[0] is the start node of the search. It marks and
// counts the edges it follows, and returns the count. Its behaviour depends
// on the number of stops (`bond1` to `bond5` by that number):
//  1 stop:   counts every edge; ends as soon as the count equals T.
//  2 stops:  counts every edge; once the count exceeds T-2, the next edge it
//            examines ends the search with the count set to T.
//  3..5:     counts only element edges (nonzero tag); no early end.
// Runs on an explicit stack, so deep branches cannot exhaust the call stack.
// It lists the edges it marks in space.marked.
int bond(int T, EdgeList& edges, SearchSpace& space, NodeChar v, std::span<const NodeChar> stops);

// The same search with a space of its own, built from the list as it is.
int bond(int T, EdgeList& edges, NodeChar v, std::span<const NodeChar> stops);

// The independence tests expect the element edges in `transfor`'s layout
// (chain edges may follow them), so that the partner of element edge j, the
// other edge of its element, is edge j^1.
//
// `indep1`: true when every unmarked element edge among the first T has an
// unmarked partner. Changes nothing.
bool indep1(int T, const EdgeList& edges);

// `indep` (`indep2` to `indep5` by the number of separators): checks that the
// marking keeps every element whole, repairing it where an element's stray
// edge joins two separators directly (a direct separator edge): first such
// unmarked edges without an unmarked partner are marked (count + 1 each),
// then such marked edges without a marked partner are unmarked (count - 1
// each). Returns the count after the repairs; nothing when a marked edge
// without a marked partner cannot be moved (the marking is then left part
// repaired).
std::optional<int> indep(int T, EdgeList& edges, const SavedEnds& saved,
                         std::span<const NodeChar> separators, int count);

// The same tests for a marking of which `marked` lists every marked edge, as
// a search from a list without marks leaves it: an element is split only if
// one of its edges is listed, so only the listed edges are looked at. Same
// results, and for a whole marking the same marks and count, as `indep1` and
// `indep` over the list; `indep_marked` adds the edges it marks to `marked` (an
// edge it unmarks stays listed), so that restoring the listed edges still
// clears every mark.
bool indep1_marked(const EdgeList& edges, std::span<const int> marked);
std::optional<int> indep_marked(EdgeList& edges, const SavedEnds& saved,
                                std::span<const NodeChar> separators, std::vector<int>& marked,
                                int count);

}  // namespace sym
