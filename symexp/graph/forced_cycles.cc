#include "symexp/graph/forced_cycles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "symexp/graph/element_table.h"
#include "symexp/graph/pairs.h"

namespace sym {

using pairs::Graph;
using pairs::key;
using pairs::Pair;
using pairs::pair_of;

namespace {

bool any_forced(const Table& t) {
  for (const Element& e : t)
    if (e.weight < 0) return true;
  return false;
}


// The far ends of the path that pairs p and q form, when they share a node.
bool far_ends(Pair p, Pair q, NodeChar& x, NodeChar& y) {
  if (q.a == p.a) { x = q.b; y = p.b; return true; }
  if (q.a == p.b) { x = q.b; y = p.a; return true; }
  if (q.b == p.a) { x = q.a; y = p.b; return true; }
  if (q.b == p.b) { x = q.a; y = p.a; return true; }
  return false;
}

// The node count of a table before the first deletion of a pass: a pass
// that deletes nothing keeps every node.
struct NodesBefore {
  int count = -1;
  void before_deletion(const Table& t) {
    if (count < 0) count = node(t);
  }
  bool lost_a_node(const Table& t) const { return count >= 0 && node(t) != count; }
};

// Counts per key, cleared after every pass by the keys it touched.
class KeyCounts {
 public:
  int operator[](std::uint16_t k) const { return count_[k]; }
  void add(std::uint16_t k) {
    if (count_[k]++ == 0) touched_.push_back(k);
  }
  void clear() {
    for (std::uint16_t k : touched_) count_[k] = 0;
    touched_.clear();
  }
  bool empty() const { return touched_.empty(); }

 private:
  std::array<std::uint16_t, 65536> count_{};
  std::vector<std::uint16_t> touched_;
};

// A set of keys, cleared by the words it touched.
class KeySet {
 public:
  bool has(std::uint16_t k) const { return bits_[k >> 6] >> (k & 63) & 1; }
  void add(std::uint16_t k) {
    std::uint64_t& w = bits_[k >> 6];
    if (w == 0) touched_.push_back(static_cast<std::uint16_t>(k >> 6));
    w |= std::uint64_t{1} << (k & 63);
  }
  void clear() {
    for (std::uint16_t w : touched_) bits_[w] = 0;
    touched_.clear();
  }

 private:
  std::array<std::uint64_t, 1024> bits_{};
  std::vector<std::uint16_t> touched_;
};

// One pass of triangl (closing = the far ends of two forced pairs that meet)
// or of redu (closing = the pair of a forced element) over graph g. Every
// element other than the forced ones that make a closing pair, and whose
// own pair connects the same nodes, is deleted; a forced one among them
// means no common tree: true, and the table is left to the caller to empty.
//
// Deleting non-forced elements changes neither the forced elements nor the
// closing pairs, so the pairs can be collected first and the deletions made
// in one sweep; the elements that remain keep their order.
bool close_pass(Table& t, Graph g, bool triangles, NodesBefore& nodes_before) {
  static KeyCounts forced, closing;
  forced.clear();
  closing.clear();
  static std::vector<std::size_t> fi;
  fi.clear();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].weight <= 0) {
      fi.push_back(i);
      forced.add(key(pair_of(t[i], g)));
    }
  bool zero = false;
  for (std::size_t a : fi) {
    const Pair pa = pair_of(t[a], g);
    const std::uint16_t ka = key(pa);
    if (!triangles) {
      // Another forced element with the same pair.
      zero = zero || forced[ka] > 1;
      closing.add(ka);
      continue;
    }
    for (std::size_t b : fi) {
      if (b == a) continue;
      const Pair pb = pair_of(t[b], g);
      NodeChar x, y;
      if (!far_ends(pa, pb, x, y)) continue;
      const std::uint16_t k = key(x, y);
      // A forced element on the far ends other than A and B.
      zero = zero || forced[k] - (ka == k) - (key(pb) == k) > 0;
      closing.add(k);
    }
  }
  if (zero) return true;
  if (closing.empty()) return false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].weight > 0 && closing[key(pair_of(t[i], g))] > 0) {
      nodes_before.before_deletion(t);
      continue;
    }
    if (kept != i) t[kept] = std::move(t[i]);
    ++kept;
  }
  t.resize(kept);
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

// The closing pairs of graph g for triangl and redu together: the pairs of
// the forced elements and the far ends of every two forced pairs that
// meet. True when some forced element would close a cycle itself: two of
// them on one pair, or one on the far ends of two others.
//
// Once no two forced pairs join the same two nodes, two of them that meet
// share exactly one node m, and their far ends are their other ends, in
// either order; a loop adds only the pair of the element it meets. So the
// far ends are found among the pairs at each node.
bool closing_keys(const std::vector<Pair>& forced_pairs, KeySet& forced,
                  KeySet& closing) {
  forced.clear();
  closing.clear();
  static std::vector<std::uint16_t> at;  // node << 8 | other end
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
  if (few_closing_keys(rows, f, closing_row) || few_closing_keys(cols, f, closing_col))
    return true;
  delete_closing_pairs(t, closing_row, closing_col);
  return false;
}

}  // namespace

bool delete_closing(Table& t) {
  int f = 0;
  for (const Element& e : t) f += e.weight <= 0;
  if (f <= 8) return delete_few_closing(t, f);
  static std::vector<Pair> rows, cols;
  static KeySet forced, closing_row, closing_col;
  rows.clear();
  cols.clear();
  for (const Element& e : t)
    if (e.weight <= 0) {
      rows.push_back(pair_of(e, Graph::kRow));
      cols.push_back(pair_of(e, Graph::kCol));
    }
  if (closing_keys(rows, forced, closing_row) ||
      closing_keys(cols, forced, closing_col))
    return true;
  delete_closing_pairs(t, closing_row, closing_col);
  return false;
}

// triangl followed by redu. Neither deletes a forced element, so the
// closing pairs of all four passes, and whether one of them finds no
// common tree, follow from the forced elements alone, and the deletions
// can be made in one sweep. A node lost by either deletion is lost by
// their union and the other way round.
void close_forced(Table& t, std::int16_t& zero) {
  zero = 0;
  if (t.empty() || !any_forced(t)) return;
  const int nodes = node(t);
  zero = delete_closing(t) || node(t) != nodes;
}

void triangl(Table& t, std::int16_t& zero) {
  zero = 0;
  if (!any_forced(t)) return;
  NodesBefore before;
  bool stop = close_pass(t, Graph::kRow, true, before) ||
              close_pass(t, Graph::kCol, true, before);
  zero = stop || before.lost_a_node(t);
}

void redu(Table& t, std::int16_t& zero) {
  zero = 0;
  if (t.empty() || !any_forced(t)) return;
  NodesBefore before;
  bool stop = close_pass(t, Graph::kRow, false, before) ||
              close_pass(t, Graph::kCol, false, before);
  zero = stop || before.lost_a_node(t);
}
}  // namespace sym
