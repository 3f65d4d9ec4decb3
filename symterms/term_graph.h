// The sum-of-products graph of a result file's statements: every node a
// factor (an element name or a number), the negation of a node, a sum or a
// product of two nodes, with its value at the element values and the number
// of product terms it expands to. Children always come before their
// parents, so a node's index is larger than those of its children.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace terms {

enum class Kind { kFactor, kNegation, kSum, kProduct };

struct Node {
  Kind kind = Kind::kFactor;
  long double value = 0;      // at the element values
  mpz_class count = 1;        // product terms of the full expansion
  std::size_t factors = 1;    // the most factors (numbers too) of one term
  std::string factor;         // kFactor: the name or the number as written
  std::vector<int> children;  // kNegation: one; kSum: any; kProduct: two
};

// What a node may hold. A result file of symexp has terms of at most a
// few factors per row of its matrix (190 rows at most) and far fewer than
// 2^4096 of them; a graph beyond these is no such file, and its listing
// would not fit in memory.
constexpr std::size_t kMostFactors = 1000;
constexpr std::size_t kMostCountBits = 4096;

// Thrown by the Graph call that would build a node beyond those limits.
struct TooLarge : std::length_error {
  using std::length_error::length_error;
};

class Graph {
 public:
  // Each returns the index of the new node. `value` is the factor's value
  // (1 for no factor at all, whose text is empty). A sum needs at least one
  // child; a product of several children is built as a chain of products
  // of two, and of one child is that child. Sums and products throw
  // TooLarge for a node whose terms would have more than kMostFactors
  // factors or whose count would have more than kMostCountBits bits.
  int factor(std::string text, long double value);
  int negation(int child);
  int sum(std::vector<int> children);
  int product(const std::vector<int>& children);

  const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
  int size() const { return static_cast<int>(nodes_.size()); }

 private:
  int add(Node n);
  std::vector<Node> nodes_;
};

// The graph of the terms that contain a kept name, and of those that do
// not, for every node of `g`: kept[n] and rest[n] are nodes of `split`, or
// -1 where node n has no such terms. Together they hold every term of n,
// each once.
struct KeptSplit {
  Graph split;
  std::vector<int> kept;
  std::vector<int> rest;
};
KeptSplit split_kept(const Graph& g, const std::vector<std::string>& names);

}  // namespace terms
