// The brute-force oracle of the tests: the value of an element table summed
// over its common spanning trees, and the value of an expression text, with
// a number given for every element name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "symexp/graph/element.h"

namespace sym::testing {

// The number that stands for each name as first given to an element. Tests
// that compare exactly give integers, whose sums and products of the sizes
// met here a double holds exactly.
using Values = std::map<std::string, double>;

// Evaluates a name: an identifier or a number, or the sums and differences
// (with brackets) that the merge of parallel elements writes. "1", the name
// of ideal entries and coupling elements, is the number 1.
double name_value(const std::string& name, const Values& values);

// Sum, over every set S of (nodes - 1) elements that holds every forced
// element, of r(S) * c(S) * the product of the values of the names in S,
// where r and c are the determinants of the reduced incidence matrices of
// the row edges and the column edges of S. The nodes are those of
// `node_set` (every node of t must be in it), the first of them struck from
// both matrices; 0 for an empty set.
double table_value(const Table& t, const std::vector<NodeChar>& node_set, const Values& values);

// The same over the nodes of t in order of first appearance.
double table_value(const Table& t, const Values& values);

// The distinct nodes of t in order of first appearance.
std::vector<NodeChar> node_set_of(const Table& t);

// Evaluates a sum of products of names, with brackets and signs; an empty
// text is 0.
double expression_value(std::string_view text, const Values& values);

}  // namespace sym::testing
