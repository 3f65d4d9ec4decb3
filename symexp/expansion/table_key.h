// The key under which the shared mode remembers a sub-table: a digest of
// everything that decides the sub-table's value and the text written for
// it, the same for every path that reaches the sub-table, whatever names
// its nodes bear there.
#pragma once

#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// A 128-bit digest of a table's canonical form. The key table compares
// digests only, never the tables: two different sub-tables with the same
// digest would make the second a reference to the first's statement, and
// the result file would be wrong without any sign of it. The risk is
// accepted because it is far below that of a fault of the machine: the two
// lanes of 64-bit multiply-mix (table_key.cc) are built so that their
// digest behaves as a random 128-bit value, and among n keys the chance of
// any collision is about n^2 / 2^129, for the ten million sub-tables that
// the default budget holds about 1.5e-25. Comparing the tables themselves
// would mean keeping every remembered table, many times the memory of
// their keys.
struct TableKey {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  friend bool operator==(const TableKey&, const TableKey&) = default;
};

// What the text of a table depends on besides the table: the character
// that ends the text before it. At the start of an expression, and right
// after '(', a leading unit factor "1*" is dropped (`drop_unit_factor`);
// after any other character ('+', '*') the texts are the same, since a
// negative first product then reads "-..." either way.
enum class Context : std::uint8_t { kStart, kBracket, kOther };

Context context_after(char last);

// How node names enter the key. kCanonical numbers the row-graph nodes in
// order of first appearance over the row ends and the column-graph nodes
// likewise over the column ends, so that tables equal up to a renaming of
// their nodes share a key; kExact takes the node characters as they are,
// so that only equal tables do (and the text tree mode writes for them is
// the same).
enum class KeyForm : std::uint8_t { kCanonical, kExact };

// A table's key and how its value follows from the canonical table's.
struct KeyedTable {
  TableKey key;
  // The value of this table is the canonical table's negated: renaming the
  // column graph's nodes by a permutation multiplies every term by the
  // permutation's sign, and renaming both graphs alike changes nothing.
  bool negative = false;
};

// The key of a table whose two graphs have the same node set (as every
// table that `simply` has passed without the zero result has), written in
// context c: its elements in table order, each with its name's text, its
// weight and its four ends, numbered as `form` says.
KeyedTable table_key(const Table& t, Context c, KeyForm form);

}  // namespace sym
