// The simplification pass: merges parallel elements, forces elements that
// every common spanning tree needs, deletes elements that close cycles with
// forced ones, and recognises tables without any common spanning tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// The whole pass. zero becomes 1 when the table has no common spanning tree;
// the table is then emptied (its names released).
void simply(Table& t, std::int16_t& zero);

// The same; settled becomes true when the table is one on which a second
// pass would change nothing, and nodes is the node count of the table left.
void simply(Table& t, std::int16_t& zero, bool& settled, int& nodes);

// Merges every later parallel non-forced element into the first one.
void parall(Table& t);

// 0 when leaving element k out would leave some node in one graph only.
std::int16_t smplhng(const Table& t, std::size_t k);

// 0 when some node lies in exactly one of the two graphs, else 1.
std::int16_t hanged(const Table& t);

// 1 when the union of both graphs is connected, else 0.
std::int16_t connect(const Table& t);

// Depth-first marking search over an edge list from start, never continued
// from target; marked grows by the number of edges marked.
void bond1f(EdgeList& edges, NodeChar start, NodeChar target, int& marked);

}  // namespace sym
