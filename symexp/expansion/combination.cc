#include "symexp/expansion/combination.h"

#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "symexp/decompose/connectivity.h"
#include "symexp/decompose/separation.h"
#include "symexp/expansion/expand.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/expansion/term_emission.h"
#include "symexp/graph/element_table.h"

namespace sym {

namespace {

bool in_side(const Edge& e, int side) { return (side == kReached) == is_marked(e); }

// A forced element named one ("1") with the given row and column edges.
Element coupling(NodeChar row_a, NodeChar row_b, NodeChar col_a, NodeChar col_b, const Name& one) {
  return Element{row_a, row_b, col_a, col_b, -1, one};
}

// Builds the sub-table of one factor (the side's elements, then the
// coupling elements), expands it and brackets it when it has more than two
// nodes. Returns false when the factor is zero; the caller then rolls back
// whatever it wrote for the term, an opened bracket included. The factor's
// trees span its own nodes and the `needed` ones: a needed node that none
// of its elements reaches stands alone, and the factor is zero.
bool expand_factor(int T, const EdgeList& edges, const Table& t, int side,
                   const std::vector<Element>& couplings, Expansion& x,
                   std::span<const NodeChar> needed = {}) {
  const int m = fortest(T, edges, side) + static_cast<int>(couplings.size());
  if (m == 0) return false;
  Table sub;
  sub.reserve(m);
  fortrans(T, edges, t, sub, side);
  sub.insert(sub.end(), couplings.begin(), couplings.end());
  if (!needed.empty()) {
    const NodeList own = nodes(sub);
    for (NodeChar s : needed)
      if (!own.contains(s)) return false;
  }
  const bool bracket = node(sub) > 2;
  OutputStream& out = x.stream();
  if (bracket) out.append('(');
  const std::int64_t factor_mark = out.mark();
  gggf(sub, x);
  if (out.mark() <= factor_mark) return false;
  if (bracket) out.append(')');
  return true;
}

// Opens a term of a sum: "+" unless nothing has been written since start.
void open_term(OutputStream& out, std::int64_t start) {
  if (out.mark() != start) out.append('+');
}

// The coupling elements that pair the set bits of rows with those of cols
// in increasing order: the t-th set bit p of rows with the t-th set bit q of
// cols gives row edge (ref, sep(p)) and column edge (ref, sep(q)). Adds
// every p and q to positions.
std::vector<Element> pair_bits(unsigned rows, unsigned cols, std::span<const NodeChar> sep,
                               const Name& one, int& positions) {
  const NodeChar ref = sep.back();
  std::vector<Element> out;
  while (rows != 0) {
    const int p = std::countr_zero(rows);
    const int q = std::countr_zero(cols);
    out.push_back(coupling(ref, sep[p], ref, sep[q], one));
    positions += p + q;
    rows &= rows - 1;
    cols &= cols - 1;
  }
  return out;
}

}  // namespace

std::int16_t fortest(int T, const EdgeList& edges, int side) {
  std::int16_t count = 0;
  for (int i = 0; i < T; ++i)
    if (edges[i].tag > 0 && in_side(edges[i], side)) ++count;
  return count;
}

std::int16_t fortrans(int T, const EdgeList& edges, const Table& t, Table& sub, int side) {
  std::int16_t count = 0;
  for (int i = 0; i < T; ++i) {
    if (edges[i].tag <= 0 || !in_side(edges[i], side)) continue;
    sub.push_back(t[edges[i].tag - 1]);
    ++count;
  }
  return count;
}

void form1(int E, const EdgeList& edges, Table& t, Expansion& x) {
  OutputStream& out = x.stream();
  const OutputStream::Mark start = out.save();
  if (!expand_factor(E, edges, t, kReached, {}, x)) {
    out.ster(start);
  } else {
    out.append('*');
    if (!expand_factor(E, edges, t, kRemaining, {}, x)) out.ster(start);
  }
  t.clear();
}

void form2(int T, const EdgeList& edges, NodeChar u, NodeChar w, Table& t, Expansion& x) {
  OutputStream& out = x.stream();
  const std::int64_t start = out.mark();
  const std::vector<Element> joined{coupling(u, w, u, w, x.one)};
  // The search at two nodes lets chain edges, which belong to no element,
  // make a separator an end of a side; the elements of that side may then
  // miss it. Without the coupling element such a side is a zero factor.
  // (Elements with four ends of their own give such tables; a matrix's
  // entries, all at the datum, are not known to.)
  const NodeChar separators[] = {u, w};
  // The two terms: which factor of the term carries the coupling element.
  for (bool coupled_first : {true, false}) {
    const OutputStream::Mark term = out.save();
    open_term(out, start);
    drop_unit_factor(out);
    if (!expand_factor(T, edges, t, kReached, coupled_first ? joined : std::vector<Element>{}, x,
                       coupled_first ? std::span<const NodeChar>{} : separators)) {
      out.ster(term);
      continue;
    }
    out.append('*');
    drop_unit_factor(out);
    if (!expand_factor(T, edges, t, kRemaining, coupled_first ? std::vector<Element>{} : joined, x,
                       coupled_first ? separators : std::span<const NodeChar>{}))
      out.ster(term);
  }
  t.clear();
}

std::vector<CouplingTerm> coupling_terms(std::span<const NodeChar> separators, const Name& one) {
  const unsigned all = (1u << (separators.size() - 1)) - 1;
  std::vector<CouplingTerm> terms;
  for (unsigned i = 0; i <= all; ++i) {
    for (unsigned j = 0; j <= all; ++j) {
      if (std::popcount(i) != std::popcount(j)) continue;
      int s = 0;
      CouplingTerm term;
      term.remaining = pair_bits(i, j, separators, one, s);
      int unused = 0;
      term.reached = pair_bits(all - i, all - j, separators, one, unused);
      // Reversing one edge of an element reverses the sign of every product
      // that contains it. With i the full set s is even, so a second factor
      // without coupling elements never needs it.
      if (s % 2 != 0 && !term.reached.empty())
        std::swap(term.reached.front().col_a, term.reached.front().col_b);
      terms.push_back(std::move(term));
    }
  }
  return terms;
}

void form(int E, const EdgeList& edges, std::span<const NodeChar> separators, Table& t,
          Expansion& x) {
  OutputStream& out = x.stream();
  const std::int64_t start = out.mark();
  for (const CouplingTerm& c : coupling_terms(separators, x.one)) {
    const OutputStream::Mark term = out.save();
    open_term(out, start);
    if (!expand_factor(E, edges, t, kRemaining, c.remaining, x)) {
      out.ster(term);
      continue;
    }
    out.append('*');
    if (!expand_factor(E, edges, t, kReached, c.reached, x)) out.ster(term);
  }
  t.clear();
}

bool bisec1(Table& t, Expansion& x) {
  const SeparationChoice choice = one_node_separation(t, x.use, x.search);
  if (!choice.found) return false;
  x.console.print(" * ");
  form1(choice.E, choice.edges, t, x);
  return true;
}

bool bisec2(Table& t, float tolerance, Expansion& x) {
  const SeparationChoice choice = separation_at(t, 2, tolerance, x.use, x.search);
  if (!choice.found) return false;
  x.console.print(" . ");
  form2(static_cast<int>(choice.edges.size()), choice.edges, choice.separators[0],
        choice.separators[1], t, x);
  return true;
}

namespace {

// The splits at three to five nodes, the last separator being the
// reference node of the combination.
bool bisec_k(Table& t, float tolerance, int k, const char* progress, Expansion& x) {
  const SeparationChoice choice = separation_at(t, k, tolerance, x.use, x.search);
  if (!choice.found) return false;
  x.console.print(progress);
  form(choice.E, choice.edges, std::span<const NodeChar>(choice.separators.data(), k), t, x);
  return true;
}

}  // namespace

bool bisec3(Table& t, float tolerance, Expansion& x) { return bisec_k(t, tolerance, 3, " ' ", x); }
bool bisec4(Table& t, float tolerance, Expansion& x) { return bisec_k(t, tolerance, 4, " : ", x); }
bool bisec5(Table& t, float tolerance, Expansion& x) { return bisec_k(t, tolerance, 5, " ^ ", x); }

}  // namespace sym
