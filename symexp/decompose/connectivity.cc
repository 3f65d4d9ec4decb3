#include "symexp/decompose/connectivity.h"

#include <algorithm>
#include <cstddef>

namespace sym {

namespace {

bool among(std::span<const NodeChar> nodes, NodeChar x) {
  return std::find(nodes.begin(), nodes.end(), x) != nodes.end();
}

// True when the search must end before examining another edge; the search
// for two stops then reports every edge as reached.
bool ends_early(int T, std::size_t nstops, int& count) {
  if (nstops == 1) return count == T;
  if (nstops == 2 && count > T - 2) {
    count = T;
    return true;
  }
  return false;
}

// `transfor` places the row edge of element i at 2i and its column edge at
// 2i+1, so the partner of an element edge j, the one edge with the opposite
// tag, is edge j^1; chain edges are never looked up.
bool has_partner(int T, const EdgeList& edges, int i, bool marked) {
  const int j = i ^ 1;
  return j < T && edges[j].tag == -edges[i].tag && is_marked(edges[j]) == marked;
}

// An element edge whose two true ends are two different separators.
bool direct_separator_edge(const Edge& e, NodeChar saved_a, std::span<const NodeChar> separators) {
  return saved_a != e.end_b && among(separators, saved_a) && among(separators, e.end_b);
}

}  // namespace

int transfor(const Table& t, EdgeList& edges) {
  edges.resize(2 * t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto tag = static_cast<std::int16_t>(i + 1);
    edges[2 * i] = Edge{t[i].row_a, t[i].row_b, tag};
    edges[2 * i + 1] = Edge{t[i].col_a, t[i].col_b, static_cast<std::int16_t>(-tag)};
  }
  return static_cast<int>(edges.size());
}

SavedEnds save_ends(const EdgeList& edges) {
  SavedEnds saved(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) saved[i] = edges[i].end_a;
  return saved;
}

void restore_ends(EdgeList& edges, const SavedEnds& saved) {
  for (std::size_t i = 0; i < saved.size(); ++i) edges[i].end_a = saved[i];
}

void restore_ends(EdgeList& edges, const SavedEnds& saved, std::span<const int> which) {
  for (int i : which) {
    const auto j = static_cast<std::size_t>(i);
    edges[j].end_a = saved[j];
  }
}

// The search as a recursion from node to node, kept on an explicit stack:
// every edge followed to a node that is not a stop opens a level scanning
// from that node. When a level returns, the level below returns too if it
// scans from the start node, and otherwise goes on with its next edge.
//
// A level takes the first unmarked edge at its node, found from the node's
// cursor. Where a scan of the whole list would test for the early end
// before the next edge, that is before edge 0 of a new level and after an
// edge i taken when i+1 < T, the test is made at the same points; once it
// fires no further edge is marked at any level, so the search ends there.
int bond(int T, EdgeList& edges, SearchSpace& space, NodeChar v, std::span<const NodeChar> stops) {
  int count = 0;
  const NodeChar start = stops[0];
  const bool count_all = stops.size() <= 2;
  const std::size_t nstops = stops.size();
  EdgeIncidence& inc = space.incidence;
  auto& stack = space.stack;
  inc.restart_cursors();
  stack.clear();
  space.marked.clear();
  auto unmarked = [&](int i) { return !is_marked(edges[static_cast<std::size_t>(i)]); };
  if (T > 0 && ends_early(T, nstops, count)) return count;
  stack.push_back({v, -1});
  while (!stack.empty()) {
    SearchSpace::Frame& f = stack.back();
    if (f.taken >= 0) {
      // The branch of edge f.taken has returned.
      if (f.from == start) {
        stack.pop_back();
        continue;
      }
      const int i = f.taken;
      f.taken = -1;
      if (i + 1 < T && ends_early(T, nstops, count)) return count;
    }
    const NodeChar from = f.from;
    const int i = inc.next_unmarked(from, unmarked);
    if (i < 0) {
      stack.pop_back();
      continue;
    }
    Edge& e = edges[static_cast<std::size_t>(i)];
    const NodeChar far = e.end_a == from ? e.end_b : e.end_a;
    e.end_a = kVisited;
    space.marked.push_back(i);
    if (count_all || e.tag != 0) ++count;
    if (among(stops, far)) {
      if (i + 1 < T && ends_early(T, nstops, count)) return count;
      continue;
    }
    f.taken = i;
    if (T > 0 && ends_early(T, nstops, count)) return count;
    stack.push_back({far, -1});
  }
  return count;
}

int bond(int T, EdgeList& edges, NodeChar v, std::span<const NodeChar> stops) {
  SearchSpace space;
  space.build(edges, T);
  return bond(T, edges, space, v, stops);
}

bool indep1(int T, const EdgeList& edges) {
  for (int i = 0; i < T; ++i)
    if (!is_marked(edges[i]) && edges[i].tag != 0 && !has_partner(T, edges, i, false)) return false;
  return true;
}

std::optional<int> indep(int T, EdgeList& edges, const SavedEnds& saved,
                         std::span<const NodeChar> separators, int count) {
  for (int i = 0; i < T; ++i) {
    Edge& e = edges[i];
    if (is_marked(e) || e.tag == 0 || has_partner(T, edges, i, false)) continue;
    if (direct_separator_edge(e, saved[i], separators)) {
      e.end_a = kVisited;
      ++count;
    }
  }
  for (int i = 0; i < T; ++i) {
    Edge& e = edges[i];
    if (!is_marked(e) || e.tag == 0 || has_partner(T, edges, i, true)) continue;
    if (!direct_separator_edge(e, saved[i], separators)) return std::nullopt;
    e.end_a = saved[i];
    --count;
  }
  return count;
}

bool indep1_marked(const EdgeList& edges, std::span<const int> marked) {
  for (int m : marked)
    if (edges[m].tag != 0 && !is_marked(edges[m ^ 1])) return false;
  return true;
}

// An element is split when one edge is marked and the other not. `indep`'s
// first pass marks the unmarked edge of a split element when it is a direct
// separator edge; its second pass unmarks the marked edge of an element
// still split when that one is direct, and fails otherwise. Neither pass
// changes what the other elements' partner lookups see, so the elements can
// be taken one by one, each through both passes.
std::optional<int> indep_marked(EdgeList& edges, const SavedEnds& saved,
                                std::span<const NodeChar> separators, std::vector<int>& marked,
                                int count) {
  const std::size_t listed = marked.size();
  for (std::size_t x = 0; x < listed; ++x) {
    const int m = marked[x];
    Edge& em = edges[m];
    if (em.tag == 0 || !is_marked(em)) continue;
    const int p = m ^ 1;
    Edge& ep = edges[p];
    if (is_marked(ep)) continue;
    if (direct_separator_edge(ep, saved[p], separators)) {
      ep.end_a = kVisited;
      marked.push_back(p);
      ++count;
    } else if (direct_separator_edge(em, saved[m], separators)) {
      em.end_a = saved[m];
      --count;
    } else {
      return std::nullopt;
    }
  }
  return count;
}

}  // namespace sym
