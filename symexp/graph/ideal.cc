#include "symexp/graph/ideal.h"

#include <array>

#include "symexp/graph/element_table.h"

namespace sym {

namespace {

// Where the taken element's edges share a node, that node goes in both
// graphs; otherwise the row graph loses row_a and the column graph col_b.
void choose_merges(const Element& e, Contraction& k) {
  NodeChar ra = e.row_a, rb = e.row_b, ca = e.col_a, cb = e.col_b;
  struct Choice {
    NodeChar row_from, row_to, col_from, col_to;
    std::int16_t negate;
  } c;
  if (ra == ca)
    c = {ra, rb, ca, cb, 0};
  else if (rb == cb)
    c = {rb, ra, cb, ca, 0};
  else if (ra == cb)
    c = {ra, rb, cb, ca, 1};
  else if (rb == ca)
    c = {rb, ra, ca, cb, 1};
  else
    c = {ra, rb, cb, ca, 0};
  k.row_from = c.row_from;
  k.row_to = c.row_to;
  k.col_from = c.col_from;
  k.col_to = c.col_to;
  k.negate = c.negate;
}

// A pivot node with this many non-forced row edges or more is never chosen.
constexpr int kDegreeBound = 100;

}  // namespace

std::optional<Contraction> ideal(Table& t) {
  std::optional<Contraction> k;
  for (std::size_t i = t.size(); i-- > 0;) {
    if (t[i].weight > 0) continue;
    choose_merges(t[i], k.emplace());
    k->name = t[i].name;
    k->weight = t[i].weight;
    remove_element(t, i);
    return k;
  }
  return k;
}

void tighten(NodeChar row_from, NodeChar row_to, NodeChar col_from, NodeChar col_to, Table& t) {
  for (Element& e : t) {
    if (e.row_a == row_from) e.row_a = row_to;
    if (e.row_b == row_from) e.row_b = row_to;
    if (e.col_a == col_from) e.col_a = col_to;
    if (e.col_b == col_from) e.col_b = col_to;
  }
  if (row_from == col_from) return;
  // What is left of row_from (in the column graph) takes the name col_from
  // that the column graph freed, so that both graphs keep one node set.
  for (Element& e : t)
    for (NodeChar* f : {&e.row_a, &e.row_b, &e.col_a, &e.col_b})
      if (*f == row_from) *f = col_from;
}

std::optional<std::size_t> noideal(const Table& t) {
  NodeList list = nodes(t);
  // Per node, the non-forced elements with a row edge at it.
  std::array<int, 256> at;  // set at the list's nodes only
  for (NodeChar x : list) at[x] = 0;
  for (const Element& e : t) {
    if (e.weight < 0) continue;
    ++at[e.row_a];
    if (e.row_b != e.row_a) ++at[e.row_b];
  }
  // The least degree wins, the earlier node on a tie.
  int bound = kDegreeBound;
  int chosen = -1;
  for (int n = 0; n < list.size(); ++n) {
    if (list[n] == kDatum || at[list[n]] >= bound) continue;
    bound = at[list[n]];
    chosen = n;
  }
  if (chosen < 0) return std::nullopt;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].row_a == list[chosen] || t[i].row_b == list[chosen]) return i;
  return std::nullopt;
}

}  // namespace sym
