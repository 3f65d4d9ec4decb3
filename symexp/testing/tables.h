// Tables for the tests: the one notation for elements, a printed form to
// compare against, and random tables with a number for every name.
#pragma once

#include <array>
#include <random>
#include <span>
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

// The same for tables as circuits give them: conductances (one edge in both
// graphs), transconductances and nullors among a few nodes.
std::vector<Sample> circuit_samples(unsigned seed, int count);

// A random table of two parts that meet only in the separators 1..k: part
// A (the first elements) on the separators and nodes 6, 7, part B on the
// separators and nodes 8, 9. Each element has both edges in its part, every
// separator is an end of edges of both parts, names are x0, x1, ... with
// values in values, and about one element in nine is forced. edges is the
// table's work edge list with the edges of part A marked. circuit: most
// elements have the same edge in both graphs, as conductances do.
struct SplitTable {
  Table t;
  EdgeList edges;
  std::vector<NodeChar> seps;
  Values values;
};
SplitTable random_split(std::mt19937& rng, int k, bool circuit = false);

// Setup.sym files for the tests of whole analyses: the splits at two to
// five nodes off, some of them on, all on always, and odd thresholds.
std::span<const char* const> setup_files();

// A random matrix file of n rows, each position taken with a chance of
// 25 % up to most_density %: entries (some of them parallel, at a
// position taken twice), a few ideal entries, right-hand-side entries, the
// determinant and one or two unknowns. Entries are named a0, a1, ... and
// right-hand-side entries b0, b1, ...; values are 1 to 9.
std::string random_matrix_file(std::mt19937& rng, int n, int most_density = 75);

// A random matrix file of elements among the datum and nodes 1 to n, each
// line with every field, as the tests' own record too: conductances
// (`g` with the same edge in both graphs, the first from node 1 to the
// datum), general elements, entries, nullors (at most two) and ideal entries
// (at most one), some of them parallel to an earlier line and a few loops;
// then sources (`b` and `c`), the determinant and one or two unknowns, on
// nodes that the lines before name.
// Names are g0, a1, o2, ... in line order; values are 1 to 9.
struct FileLine {
  char kind;                // 'g', 'a', 'n', 'o', 'b' or 'c'
  std::array<int, 4> ends;  // row edge, column edge; `b` and `c`: the rows
  int value;
};
struct ElementFile {
  std::vector<FileLine> lines;  // in file order
  std::vector<int> unknowns;    // their columns
  std::string text;
};
ElementFile random_element_file(std::mt19937& rng, int n);

}  // namespace sym::testing
