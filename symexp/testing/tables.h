// Tables for the tests: the one notation for elements, a printed form to
// compare against, and random tables with a number for every name.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "symexp/graph/element.h"
#include "symexp/testing/oracle.h"

namespace sym::testing {

// edges: the node digits row_a row_b col_a col_b, so "5120" is the element
// with row edge 5->1 and column edge 2->0.
Element el(std::string_view edges, int weight = 1, std::string name = "e");

// "5120/1/a 3054/-1/c": edges, weight and name of every element.
std::string show(const Table& t);
std::string show(const NodeList& list);

struct Sample {
  Table table;
  Values values;
};

// Small random tables of three kinds: matrices as read (entries at node 0
// in both graphs, some of them ideal), arbitrary pairs among a few nodes,
// and the tables that random runs of the graph operations leave behind.
// Values are integers.
std::vector<Sample> random_samples(unsigned seed, int count);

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
