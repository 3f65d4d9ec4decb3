// Independent numeric oracles for the decomposition tests: the value of an
// element table summed over its common spanning trees, and the value of an
// expression text, with numbers given for the element names.
#pragma once

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// A random table of two parts that meet only in the separators 1..k: part
// A (the first elements) on the separators and nodes 6, 7, part B on the
// separators and nodes 8, 9. Each element has both edges in its part, every
// separator is an end of edges of both parts, names are x0, x1, ... with
// values in values, and about one element in nine is forced. edges is the
// table's work edge list with the edges of part A marked.
struct SplitTable {
  Table t;
  EdgeList edges;
  std::vector<NodeChar> seps;
  Values values;
};

SplitTable random_split(std::mt19937& rng, int k);

}  // namespace sym::testing
