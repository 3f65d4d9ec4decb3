// Reads a result file of symexp --shared --powers into a term graph: the
// value lines give the factors' values, every statement (c<k>, d<p>,
// dm<p>, n<k>p<p>, n<k>m<p>) becomes a node built from names, numbers and
// the statements before it. The sections det= and x...= (Horner forms in
// s of the coefficients, with a division) are passed over.
#pragma once

#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "symterms/term_graph.h"

namespace terms {

struct Statement {
  std::string name;
  int node = -1;
  int line = 0;  // where it begins
};

struct ResultGraph {
  Graph graph;
  std::vector<Statement> statements;                   // in file order
  std::unordered_map<std::string, std::size_t> index;  // name -> statement
};

// Whether a statement's name is that of a coefficient of the determinant
// or of a numerator.
bool is_coefficient(const std::string& name);

// Throws platform::Fatal (status 1) with "FILE:LINE: ..." for a text that
// is not such a result file: a statement without its ';', a name that is
// defined nowhere before its use, a value that is not a finite real
// number, a division or an s inside a statement, unbalanced parentheses,
// parentheses nested deeper than the stack of platform::run_with_stack
// holds, a statement beyond the limits of the Graph (TooLarge).
ResultGraph read_result(std::istream& in, const std::string& file_name);

}  // namespace terms
