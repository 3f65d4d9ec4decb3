// Elements that close a cycle with forced elements: every common spanning
// tree holds the forced elements, so an element that closes a cycle with
// them lies in none and is deleted, and forced elements that close a cycle
// themselves leave no tree at all.
#pragma once

#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// Delete elements that close a triangle (triangl) or a parallel pair (redu)
// with forced elements; zero becomes 1 when the table has no common
// spanning tree (the table is then left to the caller to empty).
void triangl(Table& t, std::int16_t& zero);
void redu(Table& t, std::int16_t& zero);

// triangl and then, unless it gave zero, redu: the same result in one sweep.
void close_forced(Table& t, std::int16_t& zero);

// The sweep of close_forced without its count of nodes: deletes every
// element that is not forced and closes a cycle with forced ones. True when
// forced elements close one themselves; the table is then unchanged.
bool delete_closing(Table& t);

}  // namespace sym
