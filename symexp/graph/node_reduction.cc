#include "symexp/graph/node_reduction.h"

#include <array>

#include "symexp/graph/element_table.h"

namespace sym {

namespace {

// The element last found on a node in one graph, and whether the node is
// the _a end of that element's edge there.
struct Hit {
  std::int32_t index;
  std::int16_t count;
  bool at_a;
  bool found() const { return index >= 0; }
  void record(std::size_t i, NodeChar a, NodeChar b, NodeChar x) {
    if (a == x) {
      index = static_cast<std::int32_t>(i);
      at_a = true;
      ++count;
    }
    if (b == x) {
      index = static_cast<std::int32_t>(i);
      at_a = false;
      ++count;
    }
  }
};
constexpr Hit kNoHit{-1, 0, false};

bool any_negative(const Table& t) {
  for (const Element& e : t)
    if (e.weight < 0) return true;
  return false;
}

void report(const Element& r, Contraction& k) {
  k.name = r.name;
  k.weight = r.weight;
}

// Per node, what Hit::record collects over the whole table in one graph:
// the last element with the node as an end and how many ends it is. Only
// the entries of the table's nodes are cleared and read.
class Hits {
 public:
  explicit Hits(const Table& t) {
    for (const Element& e : t)
      for (NodeChar x : {e.row_a, e.row_b, e.col_a, e.col_b}) at_[x] = kNoHit;
  }
  void record(std::size_t i, NodeChar a, NodeChar b) {
    at_[a].record(i, a, b, a);
    if (b != a) at_[b].record(i, a, b, b);
  }
  const Hit& operator[](NodeChar x) const { return at_[x]; }

 private:
  Hit at_[256];  // indeterminate but for the table's nodes
};

// Takes out R's row edge and hands C R's column edge (see `maxsou`).
void take_pair(Table& t, const Hit& r, const Hit& c, Contraction& k) {
  Element& re = t[static_cast<std::size_t>(r.index)];
  Element& ce = t[static_cast<std::size_t>(c.index)];
  k.unite_a = kNoMerge;
  k.negate = r.at_a == c.at_a ? 1 : 0;
  force(re);
  force(ce);
  report(re, k);
  ce.col_a = re.col_a;
  ce.col_b = re.col_b;
  remove_element(t, static_cast<std::size_t>(r.index));
}

}  // namespace

// A node that ends one row edge (of R) and one column edge (of C != R):
// both edges lie in every common tree, so R leaves its row edge contracted
// and C takes over R's column edge in place of its own. The first such node
// of the node list is taken.
std::optional<Contraction> maxsou(Table& t) {
  std::optional<Contraction> k;
  // Per node: the row ends in the low half of the count and the column ends
  // in the high half; the last element with an end there in each graph, as
  // 2 * index + 1 at its _a end and 2 * index at its _b end.
  constexpr std::uint32_t kRow = 1, kCol = 1u << 16;
  std::array<std::uint32_t, 256> ends;  // set at the table's nodes only
  std::array<std::int32_t, 256> last_row, last_col;
  if (t.size() >= 16) {
    ends.fill(0);
  } else {
    for (const Element& e : t) {
      ends[e.row_a] = ends[e.row_b] = 0;
      ends[e.col_a] = ends[e.col_b] = 0;
    }
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Element& e = t[i];
    const auto at = static_cast<std::int32_t>(2 * i);
    ends[e.row_a] += kRow;
    last_row[e.row_a] = at + 1;
    ends[e.row_b] += kRow;
    if (e.row_b != e.row_a) last_row[e.row_b] = at;
    ends[e.col_a] += kCol;
    last_col[e.col_a] = at + 1;
    ends[e.col_b] += kCol;
    if (e.col_b != e.col_a) last_col[e.col_b] = at;
  }
  // The ends in table order meet every node first where the node list has
  // it; a node met again fails the test again.
  for (const Element& e : t)
    for (NodeChar x : {e.row_a, e.row_b, e.col_a, e.col_b}) {
      if (ends[x] != (kRow | kCol) || last_row[x] >> 1 == last_col[x] >> 1) continue;
      const Hit r{last_row[x] >> 1, 1, (last_row[x] & 1) != 0};
      const Hit c{last_col[x] >> 1, 1, (last_col[x] & 1) != 0};
      take_pair(t, r, c, k.emplace());
      return k;
    }
  return k;
}

// A forced element i whose row edge is the column edge of a forced j: the
// merge of the two ends that follows contracts both edges at once.
std::optional<Contraction> degener(Table& t) {
  std::optional<Contraction> k;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].weight > 0) continue;
    const Element& ei = t[i];
    for (std::size_t j = 0; j < t.size(); ++j) {
      Element& ej = t[j];
      if (ej.weight > 0) continue;
      bool opposite = ei.row_a == ej.col_b && ei.row_b == ej.col_a;
      bool same = ei.row_a == ej.col_a && ei.row_b == ej.col_b;
      if (!opposite && !same) continue;
      k.emplace();
      if (j != i) {
        // j's column edge goes with i's row edge; j takes i's column edge,
        // reversed where the two edges run the same way.
        ej.col_a = opposite ? ei.col_a : ei.col_b;
        ej.col_b = opposite ? ei.col_b : ei.col_a;
        k->negate = 0;
      } else {
        k->negate = opposite ? 1 : 0;
      }
      k->unite_a = ei.row_a;
      k->unite_b = ei.row_b;
      report(ei, *k);
      remove_element(t, i);
      return k;
    }
  }
  return k;
}

// A node where forced elements meet in both graphs: the last forced R on it
// in the row graph and the last forced C on it in the column graph. Their
// edges there are contracted, and C keeps R's column edge.
std::optional<Contraction> nodred(Table& t) {
  std::optional<Contraction> k;
  if (!any_negative(t)) return k;
  Hits rows(t), cols(t);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].weight > 0) continue;
    rows.record(i, t[i].row_a, t[i].row_b);
    cols.record(i, t[i].col_a, t[i].col_b);
  }
  NodeChar x = 0;
  Hit r = kNoHit;
  Hit c = kNoHit;
  for (NodeChar cand : nodes(t)) {
    if (rows[cand].found() && cols[cand].found()) {
      x = cand;
      r = rows[cand];
      c = cols[cand];
      break;
    }
  }
  if (!r.found() || !c.found()) return k;

  std::int16_t negate = r.at_a != c.at_a ? 1 : 0;
  if (r.index != c.index) negate ^= 1;
  Element& re = t[static_cast<std::size_t>(r.index)];
  Element& ce = t[static_cast<std::size_t>(c.index)];
  NodeChar e = re.row_a == x ? re.row_b : re.row_a;
  NodeChar f = ce.col_a == x ? ce.col_b : ce.col_a;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (static_cast<std::int32_t>(i) != r.index) {
      if (t[i].row_a == x) t[i].row_a = e;
      if (t[i].row_b == x) t[i].row_b = e;
    }
    if (static_cast<std::int32_t>(i) != c.index) {
      if (t[i].col_a == x) t[i].col_a = f;
      if (t[i].col_b == x) t[i].col_b = f;
    }
  }
  if (r.index != c.index) {
    if (negate) {
      ce.col_a = re.col_b;
      ce.col_b = re.col_a;
      negate = 0;
    } else {
      ce.col_a = re.col_a;
      ce.col_b = re.col_b;
    }
  }
  k.emplace();
  k->negate = negate;
  report(re, *k);
  k->unite_a = kNoMerge;
  remove_element(t, static_cast<std::size_t>(r.index));
  return k;
}

}  // namespace sym
