// The shared mode of one analysis: the key table that remembers every
// sub-table expanded, and the statements their texts went to. The
// expansion looks every sub-table of some size up before it expands it
// (expand.cc); the driver opens a statement per section and has the
// statements write the result at the end.
#pragma once

#include <cstddef>
#include <optional>

#include "symexp/expansion/key_table.h"
#include "symexp/expansion/statements.h"
#include "symexp/expansion/table_key.h"

namespace sym {

// The element a table is branched on when nothing else applies. Tree mode
// takes `noideal`'s choice, the first element at the node of least row
// degree; the shared mode takes the table's first element, so that every
// path takes the same order and meets the same sub-tables.
enum class Pivot { kLeastRowDegree, kFirstElement };

// The order the shared mode puts a section's table in before it expands it
// with the first-element pivot: as it was read, or its nodes in an
// elimination order (elimination_order.h), so that the graphs shrink node
// by node and the sub-tables met on different paths are the same small
// problems at the nodes between the elements taken and those left.
enum class Order { kAsRead, kByElimination };

struct SharingSettings {
  KeyForm form = KeyForm::kCanonical;
  // The shared mode's pivot (Expansion::pivot); tests take tree mode's to
  // compare the texts.
  Pivot pivot = Pivot::kFirstElement;
  Order order = Order::kByElimination;
  // The splits at two to five nodes (bisec2 to bisec5) in the shared mode.
  // Off by default: the keys already share what a split would separate (a
  // sub-table is looked up before a split is searched for), and a split's
  // parts, tables with coupling elements of their own, meet no other
  // sub-table, so that with them the grid of 6 x 6 took over 60 s where it
  // takes well under 1 s without. The one-node split (bisec1), a product
  // of two independent parts, is always taken.
  bool multi_node_splits = false;
  std::size_t key_bytes = KeyTable::kDefaultBytes;
  std::size_t text_bytes = Statements::kDefaultMemory;
  // Tables of fewer elements are written where they stand, never looked up:
  // their texts are about as short as a reference.
  std::size_t min_elements = 4;
};

// The mode of an analysis, in one form wherever it is passed: empty for
// tree mode (every expression one tree), or the shared mode's settings.
using Mode = std::optional<SharingSettings>;

struct Sharing {
  explicit Sharing(const SharingSettings& s = {})
      : settings(s), keys(s.key_bytes), statements(s.text_bytes) {}

  const SharingSettings settings;
  KeyTable keys;
  Statements statements;
  // Sub-tables looked up, and those found (a zero one among them writes
  // nothing).
  std::size_t lookups = 0;
  std::size_t hits = 0;
};

}  // namespace sym
