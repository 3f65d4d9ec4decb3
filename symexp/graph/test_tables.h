// Tables for the graph tests: a compact notation for elements, a printed
// form to compare against, and random tables with a number for every name.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "symexp/graph/element.h"
#include "symexp/graph/value_oracle.h"

namespace sym::testing {

// edges: the node digits row_a row_b col_a col_b, so "5120" is the element
// (5,1 | 2,0).
Element el(const char* edges, int weight = 1, std::string name = "e");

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
std::vector<Sample> random_samples(unsigned seed, int count);

}  // namespace sym::testing
