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

// How the expansion takes out an element that a reduction removed.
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
