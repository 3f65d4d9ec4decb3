// The terms of every node of a term graph, one by one in non-increasing
// magnitude, without expanding the graph: a best-first, lazy k-best
// enumeration. A sum merges the streams of its children; a product of two
// keeps a frontier of index pairs (i, j), each pair reached once from
// (i, j-1) or, for j = 0, from (i-1, 0). A node's terms are generated only
// as far as some parent asks for them and kept for every other parent.
#pragma once

#include <cstddef>
#include <queue>
#include <string>
#include <vector>

#include "symterms/term_graph.h"

namespace terms {

// A term of a node: its signed value, and where it comes from (a sum: the
// child's slot and the index of the term in it; a product: the indices in
// its two children).
struct Term {
  long double value = 0;
  std::size_t first = 0;
  std::size_t second = 0;
};

class BestTerms {
 public:
  // The graph must outlive the enumeration.
  explicit BestTerms(const Graph& g);

  // The k-th term (from 0) of node n, in non-increasing magnitude, or
  // nullptr when n has at most k terms. The pointer is valid until the
  // next call. Under platform::run_with_stack, throws TooLarge when the
  // graph is deeper than its stack holds.
  const Term* term(int n, std::size_t k);

  // The factors of that term, in the order of the graph, numbers equal to
  // 1 left out (their sign is in the value).
  std::vector<std::string> factors(int n, std::size_t k) const;

 private:
  struct Candidate {
    long double magnitude;
    std::size_t first;
    std::size_t second;
    bool operator<(const Candidate& o) const { return magnitude < o.magnitude; }
  };
  struct State {
    bool started = false;
    std::vector<Term> terms;
    std::priority_queue<Candidate> frontier;
  };

  bool next(int n);
  void start(int n);
  void offer(int n, std::size_t first, std::size_t second);
  long double candidate_value(int n, std::size_t first, std::size_t second);
  void collect(int n, std::size_t k, std::vector<std::string>& out) const;

  const Graph& graph_;
  std::vector<State> states_;
};

}  // namespace terms
