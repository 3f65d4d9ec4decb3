#include "symexp/graph/forced_cycles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "symexp/graph/pairs.h"

namespace sym {

using pairs::Graph;
using pairs::key;
using pairs::KeySet;
using pairs::Pair;
using pairs::pair_of;

namespace {

// The far ends of the path that pairs p and q form, when they share a node.
bool far_ends(Pair p, Pair q, NodeChar& x, NodeChar& y) {
  if (q.a == p.a) {
    x = q.b;
    y = p.b;
    return true;
  }
  if (q.a == p.b) {
    x = q.b;
    y = p.a;
    return true;
  }
  if (q.b == p.a) {
    x = q.a;
    y = p.b;
    return true;
  }
  if (q.b == p.b) {
    x = q.a;
    y = p.a;
    return true;
  }
  return false;
}

// The far ends of every two forced pairs that meet, for pairs of which no
// two join the same two nodes, by trying every two; true when a forced pair
// joins them.
bool far_ends_closing(const std::vector<Pair>& forced_pairs, const KeySet& forced,
                      KeySet& closing) {
  const std::size_t f = forced_pairs.size();
  for (std::size_t a = 0; a < f; ++a) {
    const Pair p = forced_pairs[a];
    if (p.a == p.b) continue;
    for (std::size_t b = a + 1; b < f; ++b) {
      const Pair q = forced_pairs[b];
      if (q.a == q.b) continue;
      NodeChar x, y;
      if (!far_ends(p, q, x, y)) continue;
      const std::uint16_t k = key(x, y);
      if (forced.has(k)) return true;
      closing.add(k);
    }
  }
  return false;
}

// The closing pairs of graph g for `triangl` and `redu` together: the pairs of
// the forced elements and the far ends of every two forced pairs that
// meet. True when some forced element would close a cycle itself: two of
// them on one pair, or one on the far ends of two others.
//
// Once no two forced pairs join the same two nodes, two of them that meet
// share exactly one node m, and their far ends are their other ends, in
// either order; a loop adds only the pair of the element it meets. So the
// far ends are found among the pairs at each node.
bool closing_keys(const std::vector<Pair>& forced_pairs, KeySet& forced, KeySet& closing,
                  std::vector<std::uint16_t>& at) {
  forced.clear();
  closing.clear();
  at.clear();
  const bool by_node = forced_pairs.size() > 16;
  for (Pair p : forced_pairs) {
    const std::uint16_t k = key(p);
    if (forced.has(k)) return true;
    forced.add(k);
    closing.add(k);
    if (p.a == p.b || !by_node) continue;
    at.push_back(static_cast<std::uint16_t>(p.a << 8 | p.b));
    at.push_back(static_cast<std::uint16_t>(p.b << 8 | p.a));
  }
  if (!by_node) return far_ends_closing(forced_pairs, forced, closing);
  std::sort(at.begin(), at.end());
  for (std::size_t g = 0; g < at.size();) {
    std::size_t h = g + 1;
    while (h < at.size() && at[h] >> 8 == at[g] >> 8) ++h;
    for (std::size_t i = g; i < h; ++i)
      for (std::size_t j = i + 1; j < h; ++j) {
        const std::uint16_t k = key(static_cast<NodeChar>(at[i]), static_cast<NodeChar>(at[j]));
        if (forced.has(k)) return true;
        closing.add(k);
      }
    g = h;
  }
  return false;
}

// Deletes every element that is not forced and whose row pair is among
// the closing keys of the row graph or whose column pair is among those of
// the column graph; the others keep their order.
template <typename Keys>
void delete_closing_pairs(Table& t, const Keys& closing_row, const Keys& closing_col) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Element& e = t[i];
    if (e.weight > 0 && (closing_row.has(key(pair_of(e, Graph::kRow))) ||
                         closing_col.has(key(pair_of(e, Graph::kCol)))))
      continue;
    if (kept != i) t[kept] = std::move(t[i]);
    ++kept;
  }
  t.resize(kept);
}

// A few keys, looked up one by one.
class FewKeys {
 public:
  static constexpr int kMax = 8 + 8 * 7 / 2;  // eight pairs and their far ends
  bool has(std::uint16_t k) const { return std::find(keys_, keys_ + n_, k) != keys_ + n_; }
  void add(std::uint16_t k) { keys_[n_++] = k; }

 private:
  std::uint16_t keys_[kMax];
  int n_ = 0;
};

// The closing keys of one graph for at most eight forced pairs (see
// closing_keys); true when forced pairs close a cycle themselves.
bool few_closing_keys(const Pair* pairs, int f, FewKeys& closing) {
  for (int a = 0; a < f; ++a) {
    const std::uint16_t k = key(pairs[a]);
    for (int b = 0; b < a; ++b)
      if (key(pairs[b]) == k) return true;
    closing.add(k);
  }
  for (int a = 0; a < f; ++a) {
    const Pair p = pairs[a];
    if (p.a == p.b) continue;
    for (int b = a + 1; b < f; ++b) {
      const Pair q = pairs[b];
      if (q.a == q.b) continue;
      NodeChar x, y;
      if (!far_ends(p, q, x, y)) continue;
      const std::uint16_t k = key(x, y);
      for (int c = 0; c < f; ++c)
        if (key(pairs[c]) == k) return true;
      closing.add(k);
    }
  }
  return false;
}

// delete_closing for tables with at most eight forced elements, the most
// common case by far, without the key sets.
bool delete_few_closing(Table& t, int f) {
  Pair rows[8], cols[8];
  int n = 0;
  for (const Element& e : t)
    if (e.weight <= 0) {
      rows[n] = pair_of(e, Graph::kRow);
      cols[n++] = pair_of(e, Graph::kCol);
    }
  FewKeys closing_row, closing_col;
  if (few_closing_keys(rows, f, closing_row) || few_closing_keys(cols, f, closing_col)) return true;
  delete_closing_pairs(t, closing_row, closing_col);
  return false;
}

}  // namespace

bool delete_closing(Table& t, ClosingScratch& scratch) {
  int f = 0;
  for (const Element& e : t) f += e.weight <= 0;
  if (f <= 8) return delete_few_closing(t, f);
  ClosingScratch& s = scratch;
  s.rows.clear();
  s.cols.clear();
  for (const Element& e : t)
    if (e.weight <= 0) {
      s.rows.push_back(pair_of(e, Graph::kRow));
      s.cols.push_back(pair_of(e, Graph::kCol));
    }
  if (closing_keys(s.rows, s.forced, s.closing_row, s.at) ||
      closing_keys(s.cols, s.forced, s.closing_col, s.at))
    return true;
  delete_closing_pairs(t, s.closing_row, s.closing_col);
  return false;
}

}  // namespace sym
