// A brute-force value of an element table for the tests: the sum, over all
// sets S of (nodes - 1) elements that hold every forced element, of
// r(S) * c(S) times the product of the names in S, where r and c are the
// determinants of the reduced incidence matrices of S in the row graph and
// in the column graph. Names are evaluated numerically.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "symexp/graph/element.h"

namespace sym::testing {

// The number that stands for each name as first given to an element.
using Values = std::map<std::string, std::int64_t>;

// Evaluates a name: an identifier or a number, or the sums and differences
// (with brackets) that merging parallel elements writes.
std::int64_t name_value(const std::string& name, const Values& values);

// The value of t over the given node set (every node of t must be in it);
// the first node of the set is the one struck from both incidence matrices.
std::int64_t table_value(const Table& t, const std::vector<NodeChar>& node_set,
                         const Values& values);

// The distinct nodes of t in order of first appearance.
std::vector<NodeChar> node_set_of(const Table& t);

// The determinant of a square integer matrix (exact, fraction-free).
std::int64_t determinant(std::vector<std::vector<std::int64_t>> m);

}  // namespace sym::testing
