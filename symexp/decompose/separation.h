// Separation of a table at one to five nodes into two parts whose
// determinants combine into the table's determinant.
#pragma once

#include <array>
#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// Each sets stop to 1 when it found a separation, printed its progress mark
// and wrote the complete expansion of the table (consuming the table's
// elements; nothing is written when the determinant is zero); otherwise
// stop is 0, nothing is printed or written and the table is unchanged.
//
// bisec1 takes the first node whose marking search leaves some edge
// unreached and splits no element (mark " * "). bisec2 to bisec5 use the
// node of greatest degree as one separator, try every choice of the others
// and keep the candidate whose parts are closest to an even split, within
// one half plus or minus the tolerance (marks " . ", " ' ", " : ", " ^ ").
void bisec1(Table& t, std::int16_t& stop);

// The candidate that bisec2 to bisec5 (k separators) choose: found, the
// separator list, and the work edge list with its marking (E element
// edges, then the chain edges).
struct SeparationChoice {
  bool found = false;
  std::array<NodeChar, 5> separators{};
  EdgeList edges;
  int E = 0;
};
SeparationChoice separation_at(const Table& t, int k, float tolerance);

// The node at which bisec1 separates the table, 0 when it does not.
NodeChar one_node_separator(const Table& t);
void bisec2(Table& t, std::int16_t& stop, float tolerance);
void bisec3(Table& t, std::int16_t& stop, float tolerance);
void bisec4(Table& t, std::int16_t& stop, float tolerance);
void bisec5(Table& t, std::int16_t& stop, float tolerance);

}  // namespace sym
