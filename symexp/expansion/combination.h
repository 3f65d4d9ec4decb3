// Writing the determinant of a separated table: the splits `bisec1` to
// `bisec5`, which take the separation that the searches of
// decompose/separation.h find and write sub-tables of the two parts
// (completed by forced coupling elements named "1" that stand for the
// separators), each expanded by the recursive expansion, joined by "(", ")",
// "*" and "+" in the expression stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "symexp/expansion/expand.h"
#include "symexp/graph/element.h"

namespace sym {

// Each returns true when its search found a separation; it has then printed
// its progress mark and written the complete expansion of the table
// (consuming the table's elements; nothing is written when the determinant
// is zero). Otherwise nothing is printed or written and the table is
// unchanged. The marks: " * " for one node, " . ", " ' ", " : ", " ^ " for
// two to five.
bool bisec1(Table& t, Expansion& x);
bool bisec2(Table& t, float tolerance, Expansion& x);
bool bisec3(Table& t, float tolerance, Expansion& x);
bool bisec4(Table& t, float tolerance, Expansion& x);
bool bisec5(Table& t, float tolerance, Expansion& x);

// The part of an edge list a marking selects: the reached edges (end_a
// holds kVisited) or the remaining ones.
enum Side : int { kReached = 1, kRemaining = 2 };

// The number of row edges (positive tag) among the first T edges that lie
// in the side: the number of elements of that part.
std::int16_t fortest(int T, const EdgeList& edges, int side);

// Appends to sub a copy (own name) of every element of the table whose row
// edge lies in the side, in table order; returns how many were copied.
std::int16_t fortrans(int T, const EdgeList& edges, const Table& t, Table& sub, int side);

// One term of the combination at three to five separators: the coupling
// elements that complete the remaining part (first factor) and the reached
// part (second factor). A coupling element is forced, named "1", with row
// edge (ref, sep(p)) and column edge (ref, sep(q)), ref being the last
// separator; the sign (-1)^s of the term, s the sum of the positions p and q
// of the first factor, is carried by reversing the column edge of the first
// coupling element of the second factor when s is odd.
struct CouplingTerm {
  std::vector<Element> remaining;
  std::vector<Element> reached;
};

// The terms in the order they are written: for every pair (i, j) of subsets
// of the non-reference separators (as bit sets, i ascending, then j
// ascending) of equal size, i paired with j in the first factor and their
// complements in the second.
// The coupling elements share the name `one`.
std::vector<CouplingTerm> coupling_terms(std::span<const NodeChar> separators, const Name& one);

// The combinations. Each consumes the table: it ends with the table empty,
// also when the determinant is zero and nothing was written.
//
// One separator: (reached part) * (remaining part).
void form1(int E, const EdgeList& edges, Table& t, Expansion& x);
// Two separators u and w; T counts every edge of the list:
// (reached + coupling) * (remaining) + (reached) * (remaining + coupling).
void form2(int T, const EdgeList& edges, NodeChar u, NodeChar w, Table& t, Expansion& x);
// Three to five separators, the last being the reference node: the signed
// sum over pairs of separator subsets of equal size.
void form(int E, const EdgeList& edges, std::span<const NodeChar> separators, Table& t,
          Expansion& x);

}  // namespace sym
