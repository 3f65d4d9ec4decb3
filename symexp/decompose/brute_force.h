// Independent numeric oracles for the decomposition tests: the value of an
// element table summed over its common spanning trees, and the value of an
// expression text, with numbers given for the element names.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "symexp/graph/element.h"

namespace sym::testing {

using Values = std::map<std::string, double>;

// Sum, over every set S of (nodes - 1) elements that holds every forced
// element, of r(S) * c(S) * product of the values of the names in S, where
// r and c are the determinants of the reduced incidence matrices of the
// row edges and column edges of S. The name "1" has the value 1.
double table_value(const Table& t, const Values& values);

// Evaluates a sum of products of names, with brackets and signs; an empty
// text is 0.
double expression_value(std::string_view text, const Values& values);

// A table element from its four node digits ("1020": row edge 1->0, column
// edge 2->0), a name and a weight.
Element element(std::string_view ends, std::string name, int weight = 1);

}  // namespace sym::testing
