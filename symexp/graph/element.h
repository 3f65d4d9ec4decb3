// The records shared by all of symexp: elements with their row-graph and
// column-graph edges, element tables, edge lists, node lists and the
// contraction record that the reductions hand to the expansion.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "symexp/graph/name.h"

namespace sym {

// A node is one byte: '0' plus the node number; '0' itself is the datum.
using NodeChar = unsigned char;
constexpr NodeChar kDatum = '0';
// Marks an edge as visited by a search (written over its end_a).
constexpr NodeChar kVisited = 239;
// In Contraction::unite_a: no merge follows.
constexpr NodeChar kNoMerge = ' ';

// One matrix entry as a pair of directed edges, one per graph. weight's
// magnitude counts the terms summed in name; a negative weight marks a
// forced element, one that lies in every common spanning tree.
struct Element {
  NodeChar row_a = kDatum;
  NodeChar row_b = kDatum;
  NodeChar col_a = kDatum;
  NodeChar col_b = kDatum;
  std::int16_t weight = 1;
  Name name;
};

// Forces e: marks it as lying in every common spanning tree. An element
// already forced stays forced. The one name for this throughout symexp.
inline void force(Element& e) {
  if (e.weight > 0) e.weight = static_cast<std::int16_t>(-e.weight);
}

// Elements in index order; the order settles every choice made on a table.
using Table = std::vector<Element>;

// One edge of an edge list. tag is +(k+1) for the row edge of element k and
// -(k+1) for its column edge where the decomposition sets it, 0 otherwise.
struct Edge {
  NodeChar end_a = kDatum;
  NodeChar end_b = kDatum;
  std::int16_t tag = 0;
};

using EdgeList = std::vector<Edge>;

// Distinct node characters in order of first appearance.
class NodeList {
 public:
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  NodeChar operator[](int i) const { return at_[i]; }
  bool contains(NodeChar x) const { return present_[x]; }
  // Appends x unless it is already in the list.
  void add(NodeChar x) {
    if (present_[x]) return;
    present_[x] = true;
    at_[count_++] = x;
  }
  // Removes the entry at position i; later entries move up one place.
  void erase_at(int i) {
    present_[at_[i]] = false;
    for (int j = i; j + 1 < count_; ++j) at_[j] = at_[j + 1];
    --count_;
  }
  int index_of(NodeChar x) const {
    for (int i = 0; i < count_; ++i)
      if (at_[i] == x) return i;
    return -1;
  }
  const NodeChar* begin() const { return at_.data(); }
  const NodeChar* end() const { return at_.data() + count_; }

 private:
  // Only the first count_ entries are ever read.
  std::array<NodeChar, 256> at_;
  std::bitset<256> present_;
  int count_ = 0;
};

// The sign of a term, in one place. A matrix entry a_ij is an element with
// its row edge from node i to the datum and its column edge from node j to
// the datum. A term of a determinant is the product of the names of one
// common spanning tree of the two graphs, with the sign of the definition:
// the product of the determinants of the two reduced incidence matrices of
// the tree's edges (symexp/testing/oracle.h). The expansion finds that sign
// one taken element at a time and decides it nowhere else:
//  - every reduction and every contraction of a forced element says in
//    Contraction::negate whether taking the element out reverses the sign
//    of the rest (its two edges meet the merged nodes at opposite ends):
//    `maxsou`, `degener`, `nodred` (node_reduction.cc) and `ideal`;
//  - the combinations of a separation (combination.cc) give a term of odd
//    sign by reversing the column edge of one coupling element, which a
//    later contraction then reports like any other;
//  - expand.cc's Run collects the negates of a run of contractions as a
//    parity, and `printa` (term_emission.cc) writes the product with a '-'
//    when the parity is odd, merged with a leading '-' of the text and with
//    the '+' or '-' before it;
//  - a pivot's two branches carry no sign of their own.
// A numerator has no sign of its own either: result_file.cc puts each
// right-hand-side entry b_r where the entries of column u stood, as an entry
// a_ru would stand, so the section x_u is the determinant of the matrix with
// column u replaced by b, and x_u = x_u's section / det as Cramer's rule
// reads. ResultFileTest.CramerSignsAsANumericSolve holds every sign against
// a numeric solve.
//
// How the expansion takes out an element that a reduction removed; negate
// is 1 when taking it reverses the sign of the term (see above).
struct Contraction {
  NodeChar row_from = kDatum;
  NodeChar row_to = kDatum;
  NodeChar col_from = kDatum;
  NodeChar col_to = kDatum;
  NodeChar unite_a = kNoMerge;
  NodeChar unite_b = kNoMerge;
  Name name;
  std::int16_t weight = 0;
  std::int16_t negate = 0;
};

}  // namespace sym
