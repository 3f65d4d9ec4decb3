#include "symexp/graph/elimination_order.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "symexp/graph/element_table.h"

namespace sym {
namespace {

// The distinct ends of an element other than the datum.
struct Ends {
  std::array<NodeChar, 4> at{};
  std::size_t count = 0;
  bool has(NodeChar x) const {
    return std::find(at.begin(), at.begin() + count, x) != at.begin() + count;
  }
};

Ends ends_of(const Element& e) {
  Ends s;
  for (NodeChar x : {e.row_a, e.row_b, e.col_a, e.col_b})
    if (x != kDatum && !s.has(x)) s.at[s.count++] = x;
  return s;
}

// The search's state: per element whether it is taken, per node the
// elements at it, the number not taken yet and whether one at it was taken.
// A node with elements both taken and left is on the frontier.
struct Progress {
  std::vector<Ends> ends;
  std::array<std::vector<std::size_t>, 256> at;
  std::vector<bool> taken;
  std::array<int, 256> left{};
  std::array<bool, 256> touched{};
  int frontier = 0;
  bool on_frontier(NodeChar x) const { return touched[x] && left[x] > 0; }
};

// Takes the elements left at node v.
void take_at(NodeChar v, Progress& p) {
  for (std::size_t i : p.at[v]) {
    if (p.taken[i]) continue;
    p.taken[i] = true;
    for (std::size_t k = 0; k < p.ends[i].count; ++k) {
      const NodeChar x = p.ends[i].at[k];
      const bool was = p.on_frontier(x);
      --p.left[x];
      p.touched[x] = true;
      p.frontier += static_cast<int>(p.on_frontier(x)) - static_cast<int>(was);
    }
  }
}

// The rank of taking node v next, the smaller the better: the frontier's
// size once its elements are taken, times 1000, plus the number of
// elements left at v, so that among nodes of the same frontier the one of
// fewest elements goes first. Only v and the other ends of its elements
// change; `fewer` is scratch, all zero before and after.
int rank_of(NodeChar v, const Progress& p, std::array<int, 256>& fewer) {
  std::array<NodeChar, 256> changed;
  std::size_t count = 0;
  for (std::size_t i : p.at[v]) {
    if (p.taken[i]) continue;
    for (std::size_t k = 0; k < p.ends[i].count; ++k) {
      const NodeChar x = p.ends[i].at[k];
      if (fewer[x]++ == 0) changed[count++] = x;
    }
  }
  int size = p.frontier;
  for (std::size_t j = 0; j < count; ++j) {
    const NodeChar x = changed[j];
    size += static_cast<int>(p.left[x] - fewer[x] > 0) - static_cast<int>(p.on_frontier(x));
    fewer[x] = 0;
  }
  return size * 1000 + p.left[v];
}

}  // namespace

bool has_own_ends(const Table& t) {
  return std::any_of(t.begin(), t.end(), [](const Element& e) {
    return (e.row_a != kDatum && e.row_b != kDatum) || (e.col_a != kDatum && e.col_b != kDatum);
  });
}

std::vector<NodeChar> elimination_order(const Table& t) {
  const NodeList list = nodes(t);
  Progress p;
  p.taken.assign(t.size(), false);
  for (std::size_t i = 0; i < t.size(); ++i) {
    p.ends.push_back(ends_of(t[i]));
    for (std::size_t k = 0; k < p.ends[i].count; ++k) {
      ++p.left[p.ends[i].at[k]];
      p.at[p.ends[i].at[k]].push_back(i);
    }
  }
  std::array<int, 256> fewer{};
  std::array<bool, 256> done{};
  std::vector<NodeChar> order;
  for (;;) {
    int best = std::numeric_limits<int>::max();
    NodeChar chosen = kDatum;
    for (NodeChar v : list) {
      if (v == kDatum || done[v]) continue;
      const int r = rank_of(v, p, fewer);
      if (r < best) {
        best = r;
        chosen = v;
      }
    }
    if (chosen == kDatum) return order;
    done[chosen] = true;
    order.push_back(chosen);
    take_at(chosen, p);
  }
}

void order_by_nodes(Table& t, const std::vector<NodeChar>& order, Grouping by) {
  constexpr int kLast = std::numeric_limits<int>::max();
  std::array<int, 256> rank;
  rank.fill(kLast - 1);
  for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = static_cast<int>(i);
  auto group = [&](const Element& e) {
    int g = kLast;
    const std::array<NodeChar, 4> all = {e.row_a, e.row_b, e.col_a, e.col_b};
    const std::size_t count = by == Grouping::kRowEnds ? 2 : 4;
    for (std::size_t k = 0; k < count; ++k)
      if (all[k] != kDatum) g = std::min(g, rank[all[k]]);
    return g;
  };
  std::stable_sort(t.begin(), t.end(),
                   [&](const Element& a, const Element& b) { return group(a) < group(b); });
}

}  // namespace sym
