/*
 * Rescans the table or the edge list from the top instead of keeping any index. Cycle deletion
 * takes each forced element, or pair of them, and erases in place what closes a cycle with it,
 * first in the row graph and then in the column graph. The marking search overwrites one end of
 * every edge it follows with kVisited, so it changes the caller's list, while the region form
 * leaves the list as it was.
 */
#include "symexp/testing/reference_forms.h"

#include <utility>

#include "symexp/decompose/connectivity.h"
#include "symexp/graph/element_table.h"

namespace sym::testing {
namespace {

// Deletes, in index order, every element other than a (and b) whose pair in
// the graph joins x and y; true at a forced one, which ends the scan.
bool scan_closing(Table& t, bool row, std::size_t& a, std::size_t* b, NodeChar x, NodeChar y) {
  // c moves on only when nothing is deleted, since an erase brings the next element into slot c.
  // The caller's a and b step down with deletions before them: with a = 4, erasing element 1
  // leaves the same forced element at 3, where the caller's loops go on.
  for (std::size_t c = 0; c < t.size();) {
    const NodeChar p = row ? t[c].row_a : t[c].col_a, q = row ? t[c].row_b : t[c].col_b;
    if (c == a || (b && c == *b) || !((p == x && q == y) || (p == y && q == x))) {
      ++c;
      continue;
    }
    if (t[c].weight < 0) return true;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(c));
    if (a > c) --a;
    if (b && *b > c) --*b;
  }
  return false;
}

bool scanning_close(Table& t, bool triangles) {
  bool forced = false;
  for (const Element& e : t) forced = forced || e.weight < 0;
  if (!forced) return false;
  const int before = node(t);
  for (bool row : {true, false}) {
    auto pair = [&](std::size_t i) {
      return row ? std::pair{t[i].row_a, t[i].row_b} : std::pair{t[i].col_a, t[i].col_b};
    };
    for (std::size_t a = 0; a < t.size(); ++a) {
      if (t[a].weight > 0) continue;
      if (!triangles) {
        if (scan_closing(t, row, a, nullptr, pair(a).first, pair(a).second)) return true;
        continue;
      }
      for (std::size_t b = 0; b < t.size(); ++b) {
        if (b == a || t[b].weight > 0) continue;
        auto [a1, a2] = pair(a);
        auto [b1, b2] = pair(b);
        NodeChar x, y;
        // The two must share a node, and x and y are the ends they do not share. Forced 1-2 and
        // 2-3 meet at b1 == a2, giving x = 3 and y = 1, so an edge 3-1 closes the triangle. If b
        // is parallel to a, x equals y and loops alone match.
        if (b1 == a1)
          x = b2, y = a2;
        else if (b1 == a2)
          x = b2, y = a1;
        else if (b2 == a1)
          x = b1, y = a2;
        else if (b2 == a2)
          x = b1, y = a1;
        else
          continue;
        if (scan_closing(t, row, a, &b, x, y)) return true;
      }
    }
  }
  return node(t) != before;
}

// True when the search has ended early.
bool scan_search(int T, EdgeList& edges, NodeChar v, const std::string& stops, int& count) {
  auto is_stop = [&](NodeChar x) { return stops.find(static_cast<char>(x)) != std::string::npos; };
  for (int i = 0; i < T; ++i) {
    if (stops.size() == 1 && count == T) return true;
    // With two stops the search ends one edge early: for T = 5 a count of 4 is raised to 5.
    if (stops.size() == 2 && count > T - 2) {
      count = T;
      return true;
    }
    Edge& e = edges[i];
    NodeChar far;
    // Marking replaces end_a alone, so end_b of a followed edge still names a node; without the
    // is_marked test that edge would be followed again.
    if (e.end_a == v)
      far = e.end_b;
    else if (!is_marked(e) && e.end_b == v)
      far = e.end_a;
    else
      continue;
    e.end_a = kVisited;
    if (stops.size() <= 2 || e.tag != 0) ++count;
    if (is_stop(far)) continue;
    if (scan_search(T, edges, far, stops, count)) return true;
    // The start node follows one branch only; its later edges stay unmarked unless that branch
    // reached them.
    if (v == NodeChar(stops[0])) return false;
  }
  return false;
}

}  // namespace

bool triangl(Table& t) { return scanning_close(t, true); }

bool redu(Table& t) { return scanning_close(t, false); }

int scanning_bond(int T, EdgeList& edges, NodeChar v, const std::string& stops) {
  int count = 0;
  scan_search(T, edges, v, stops, count);
  return count;
}

std::string region_marks(const EdgeList& edges, const std::string& stops) {
  const NodeChar start = stops[0];
  auto is_stop = [&](NodeChar x) { return stops.find(static_cast<char>(x)) != std::string::npos; };
  std::string m(edges.size(), '0');
  std::size_t first = edges.size();
  for (std::size_t i = 0; i < edges.size() && first == edges.size(); ++i) {
    const Edge& e = edges[i];
    if (e.end_a != start && e.end_b != start) continue;
    const NodeChar far = e.end_a == start ? e.end_b : e.end_a;
    if (is_stop(far))
      m[i] = '1';
    else
      first = i;
  }
  if (first == edges.size()) return m;
  const Edge& f = edges[first];
  std::string region(1, static_cast<char>(f.end_a == start ? f.end_b : f.end_a));
  auto in_region = [&](NodeChar x) {
    return region.find(static_cast<char>(x)) != std::string::npos;
  };
  // Passes repeat until one adds no node, as an edge early in the list may join the region through
  // a later one. With stops "05" and edges 0-5, 0-2, 2-3, 0-4, the region grows from 2 to 2 and 3,
  // and the marks are 1110.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Edge& e : edges) {
      for (auto [x, y] : {std::pair{e.end_a, e.end_b}, {e.end_b, e.end_a}})
        if (in_region(x) && !is_stop(y) && !in_region(y)) {
          region += static_cast<char>(y);
          grew = true;
        }
    }
  }
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (in_region(edges[i].end_a) || in_region(edges[i].end_b)) m[i] = '1';
  return m;
}

// Neither `triangl` nor `redu` deletes a forced element, so the closing
// pairs of all four passes, and whether one of them finds no common tree,
// follow from the forced elements alone, and the deletions can be made in
// one sweep. A node lost by either deletion is lost by their union and the
// other way round.
bool close_forced(Table& t, ClosingScratch& scratch) {
  bool forced = false;
  for (const Element& e : t) forced = forced || e.weight < 0;
  if (!forced) return false;
  const int nodes = node(t);
  // The left side runs first, so the nodes are counted after the deletions.
  return delete_closing(t, scratch) || node(t) != nodes;
}

void copyact(const Table& t, EdgeList& edges) {
  edges.resize(2 * t.size());
  for (std::size_t k = 0; k < t.size(); ++k) {
    edges[2 * k].end_a = t[k].row_a;
    edges[2 * k].end_b = t[k].row_b;
    edges[2 * k + 1].end_a = t[k].col_a;
    edges[2 * k + 1].end_b = t[k].col_b;
  }
}

NodeList verstr(const EdgeList& edges, std::size_t n) {
  NodeList list;
  for (std::size_t i = 0; i < n && i < edges.size(); ++i) {
    list.add(edges[i].end_a);
    list.add(edges[i].end_b);
  }
  return list;
}

}  // namespace sym::testing
