#include "symexp/graph/simplify.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "symexp/graph/element_table.h"
#include "symexp/graph/forced_cycles.h"
#include "symexp/graph/pairs.h"

namespace sym {

using pairs::Graph;
using pairs::Pair;
using pairs::pair_of;
using pairs::reversed_pair;
using pairs::same_pair;

namespace {

bool in_row(const Element& e, NodeChar x) { return e.row_a == x || e.row_b == x; }
bool in_col(const Element& e, NodeChar x) { return e.col_a == x || e.col_b == x; }

// Per node, how many elements touch it in each graph. `simply` needs no
// count of the nodes in one graph only (one-sided): a table with one of
// them has no common tree, and in a table without any,
// leaving an element out makes a node one-sided only at the element's
// own nodes.
class NodeCounts {
 public:
  // The count of a node holds its row ends in the low half and its column
  // ends in the high half.
  explicit NodeCounts(const Table& t) : t_(t) {
    // Clearing the whole array is cheaper than clearing every end of a
    // larger table.
    if (t.size() >= 16) {
      count_.fill(0);
    } else {
      for (const Element& e : t) {
        count_[e.row_a] = count_[e.row_b] = 0;
        count_[e.col_a] = count_[e.col_b] = 0;
      }
    }
    auto add = [&](NodeChar x, std::uint32_t end) {
      nodes_ += count_[x] == 0;
      count_[x] += end;
    };
    for (const Element& e : t) {
      add(e.row_a, kRow);
      if (e.row_b != e.row_a) add(e.row_b, kRow);
      add(e.col_a, kCol);
      if (e.col_b != e.col_a) add(e.col_b, kCol);
    }
  }

  int nodes() const { return nodes_; }

  bool one_sided_at(const Element& e) const {
    return one_sided(count_[e.row_a]) || one_sided(count_[e.row_b]) || one_sided(count_[e.col_a]) ||
           one_sided(count_[e.col_b]);
  }

  bool any_one_sided() const {
    for (const Element& e : t_)
      if (one_sided_at(e)) return true;
    return false;
  }

  // Whether leaving e out makes one of its nodes one-sided; only for a
  // table without one-sided nodes.
  bool leaves_one_sided(const Element& e) const {
    for (NodeChar x : {e.row_a, e.row_b, e.col_a, e.col_b}) {
      const std::uint32_t c = count_[x];
      // A node on two elements in each graph stays in both without e.
      if ((c & 0xffff) > 1 && (c >> 16) > 1) continue;
      if (one_sided(c - (in_row(e, x) ? kRow : 0) - (in_col(e, x) ? kCol : 0))) return true;
    }
    return false;
  }

  // Whether the union of both graphs is connected: the sets of the nodes
  // are joined edge by edge until one set is left. Once per table.
  bool connected() {
    int sets = nodes_;
    if (sets <= 1) return true;
    for (const Element& e : t_) {
      parent_[e.row_a] = e.row_a;
      parent_[e.row_b] = e.row_b;
      parent_[e.col_a] = e.col_a;
      parent_[e.col_b] = e.col_b;
    }
    auto root = [&](NodeChar x) {
      while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
      return x;
    };
    auto join = [&](NodeChar a, NodeChar b) {
      a = root(a);
      b = root(b);
      if (a == b) return false;
      parent_[a] = b;
      return --sets == 1;
    };
    for (const Element& e : t_)
      if (join(e.row_a, e.row_b) || join(e.col_a, e.col_b)) return true;
    return false;
  }

 private:
  static constexpr std::uint32_t kRow = 1;
  static constexpr std::uint32_t kCol = 1u << 16;
  static bool one_sided(std::uint32_t c) { return ((c & 0xffff) != 0) != ((c >> 16) != 0); }

  const Table& t_;
  std::array<std::uint32_t, 256> count_;  // set at the table's nodes only
  std::array<NodeChar, 256> parent_;
  int nodes_ = 0;
};

// Whether two entries (key << 32 | index) share their key: by trying every
// two in a short list, and through a hash table of the keys in a longer
// one, whose slots count as empty unless stamped by this call.
bool any_equal_key(const std::vector<std::uint64_t>& order, SimplifyScratch& scratch) {
  const std::size_t n = order.size();
  if (n <= 16) {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b)
        if (order[a] >> 32 == order[b] >> 32) return true;
    return false;
  }
  constexpr std::size_t kSlots = std::tuple_size_v<decltype(scratch.keys)>;
  if (n > kSlots / 2) return true;  // let the sort decide
  auto& keys = scratch.keys;
  auto& stamps = scratch.stamps;
  std::uint32_t& stamp = scratch.stamp;
  if (++stamp == 0) {
    stamps.fill(0);
    stamp = 1;
  }
  for (std::uint64_t entry : order) {
    const auto k = static_cast<std::uint32_t>(entry >> 32);
    std::size_t slot = (k * 0x9E3779B1u) >> 22;
    for (; stamps[slot] == stamp; slot = (slot + 1) % kSlots)
      if (keys[slot] == k) return true;
    stamps[slot] = stamp;
    keys[slot] = k;
  }
  return false;
}

}  // namespace

// A pass that deletes nothing leaves a table on which the next pass finds
// nothing: no parallels are left among the elements that are not forced,
// the counts behind the one-sided test are unchanged, and the forced
// elements, and so the closing pairs, are the same.
Simplified simply(Table& t, SimplifyScratch& scratch) {
  Simplified r;
  if (t.empty()) return r;
  parall(t, scratch);
  NodeCounts counts(t);
  const std::size_t before = t.size();
  // One pass looks for one-sided nodes and forces elements; a table with a
  // one-sided node is emptied, whatever was forced in it.
  bool one_sided = false, forced = false;
  for (Element& e : t) {
    if (counts.one_sided_at(e)) {
      one_sided = true;
      break;
    }
    if (e.weight >= 0 && counts.leaves_one_sided(e)) force(e);
    forced = forced || e.weight < 0;
  }
  if (one_sided) {
    r.zero = true;
  } else {
    r.zero = forced && delete_closing(t, scratch.closing);
    // Forcing changes no edge: without deletions the table's nodes are as
    // counted above. A deletion that takes a node away leaves no tree.
    if (!r.zero && t.size() != before) {
      NodeCounts after(t);
      r.nodes = after.nodes();
      r.zero = r.nodes != counts.nodes() || after.any_one_sided() || !after.connected();
    } else if (!r.zero) {
      r.nodes = counts.nodes();
      r.zero = !counts.connected();
    }
  }
  if (r.zero) {
    t.clear();
    r.nodes = 0;
  }
  r.settled = !r.zero && t.size() == before;
  return r;
}

// Two elements are parallel exactly when their row pairs connect the same two
// nodes and so do their column pairs, so the first non-forced element of
// every class of equal unordered pairs takes in all later non-forced ones of
// its class, in index order. The classes are found by sorting keys of the
// unordered pairs with the element indices.
void parall(Table& t, SimplifyScratch& scratch) {
  const std::size_t n = t.size();
  if (n < 2) return;
  std::vector<std::uint64_t>& order = scratch.order;
  std::vector<unsigned char>& gone = scratch.gone;
  order.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const Element& e = t[i];
    if (e.weight < 0) continue;
    const std::uint64_t key = std::uint64_t{std::min(e.row_a, e.row_b)} << 24 |
                              std::uint64_t{std::max(e.row_a, e.row_b)} << 16 |
                              std::uint64_t{std::min(e.col_a, e.col_b)} << 8 |
                              std::max(e.col_a, e.col_b);
    order.push_back(key << 32 | i);
  }
  if (!any_equal_key(order, scratch)) return;
  std::sort(order.begin(), order.end());
  bool merged = false;
  gone.assign(n, 0);
  for (std::size_t g = 0; g < order.size();) {
    std::size_t h = g + 1;
    while (h < order.size() && order[h] >> 32 == order[g] >> 32) ++h;
    Element& ei = t[order[g] & 0xffffffffu];
    const Pair ri = pair_of(ei, Graph::kRow), ci = pair_of(ei, Graph::kCol);
    for (std::size_t m = g + 1; m < h; ++m) {
      Element& ej = t[order[m] & 0xffffffffu];
      const Pair rj = pair_of(ej, Graph::kRow), cj = pair_of(ej, Graph::kCol);
      const bool opposite = (same_pair(rj, ri) && reversed_pair(cj, ci)) ||
                            (reversed_pair(rj, ri) && same_pair(cj, ci));
      if (opposite) {
        if (ej.weight == 1) {
          ei.name += '-';
          ei.name += ej.name;
        } else {
          ei.name += "-(";
          ei.name += ej.name;
          ei.name += ')';
        }
      } else {
        ei.name += '+';
        ei.name += ej.name;
      }
      ei.weight = static_cast<std::int16_t>(ei.weight + ej.weight);
      gone[order[m] & 0xffffffffu] = 1;
      merged = true;
    }
    g = h;
  }
  if (!merged) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!gone[i]) {
      if (kept != i) t[kept] = std::move(t[i]);
      ++kept;
    }
  t.resize(kept);
}

}  // namespace sym
