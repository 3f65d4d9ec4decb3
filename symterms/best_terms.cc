/*
 * Finds a node's terms on demand. A request for term k pulls terms off the node's frontier until k
 * + 1 are stored, and each one pulled offers its successors, which asks the children for terms in
 * turn. All of this is kept per node in one shared table, so a node used by several parents does
 * its work once. Listing factors only reads that table, so the term must have been requested
 * first.
 */
#include "symterms/best_terms.h"

#include <cmath>

#include "platform/big_stack.h"

namespace terms {

namespace {

// A factor as listed: every name and number but the number 1.
bool listed(const Node& factor) {
  // An empty text counts as a number too, so a factor without text is left out when its value is
  // 1.
  const bool number = factor.factor.empty() ||
                      factor.factor.find_first_not_of("0123456789.eE+-") == std::string::npos;
  return !(number && factor.value == 1);
}

}  // namespace

BestTerms::BestTerms(const Graph& g) : graph_(g), states_(static_cast<std::size_t>(g.size())) {}

const Term* BestTerms::term(int n, std::size_t k) {
  const Node& node = graph_.node(n);
  if (node.kind == Kind::kFactor) {
    State& s = states_[static_cast<std::size_t>(n)];
    if (s.terms.empty()) {
      s.terms.push_back(Term{node.value, 0, 0});
    }
    return k == 0 ? &s.terms.front() : nullptr;
  }
  State& s = states_[static_cast<std::size_t>(n)];
  // The recursion may come back to other nodes' states while s is held; states_ never changes
  // size, so s stays valid.
  while (s.terms.size() <= k) {
    if (!next(n)) {
      return nullptr;
    }
  }
  return &states_[static_cast<std::size_t>(n)].terms[k];
}

// Both child terms were already generated when the pair was offered, so the lookups here add
// nothing and their pointers hold.
long double BestTerms::candidate_value(int n, std::size_t first, std::size_t second) {
  const Node& node = graph_.node(n);
  switch (node.kind) {
    case Kind::kNegation:
      return -term(node.children[0], first)->value;
    case Kind::kSum:
      return term(node.children[first], second)->value;
    case Kind::kProduct:
      return term(node.children[0], first)->value * term(node.children[1], second)->value;
    case Kind::kFactor:
      break;
  }
  return node.value;
}

// Puts (first, second) on n's frontier if that term exists.
void BestTerms::offer(int n, std::size_t first, std::size_t second) {
  const Node& node = graph_.node(n);
  switch (node.kind) {
    case Kind::kNegation:
      if (term(node.children[0], first) == nullptr) {
        return;
      }
      break;
    case Kind::kSum:
      if (term(node.children[first], second) == nullptr) {
        return;
      }
      break;
    case Kind::kProduct:
      if (term(node.children[0], first) == nullptr || term(node.children[1], second) == nullptr) {
        return;
      }
      break;
    case Kind::kFactor:
      return;
  }
  const long double v = candidate_value(n, first, second);
  // The order goes by magnitude, so -7 comes before 5; the sign is worked out again when the pair
  // is taken.
  states_[static_cast<std::size_t>(n)].frontier.push(Candidate{std::fabs(v), first, second});
}

void BestTerms::start(int n) {
  states_[static_cast<std::size_t>(n)].started = true;
  const Node& node = graph_.node(n);
  if (node.kind == Kind::kSum) {
    for (std::size_t slot = 0; slot < node.children.size(); ++slot) {
      offer(n, slot, 0);
    }
  } else {
    offer(n, 0, 0);
  }
}

// Generates n's next term; false when it has no more.
bool BestTerms::next(int n) {
  // Every level of the descent through the children passes here, which makes it the one place to
  // check the stack.
  if (platform::stack_nearly_full()) {
    throw TooLarge("statements nested too deep for the stack");
  }
  if (!states_[static_cast<std::size_t>(n)].started) {
    start(n);
  }
  if (states_[static_cast<std::size_t>(n)].frontier.empty()) {
    return false;
  }
  const Candidate c = states_[static_cast<std::size_t>(n)].frontier.top();
  states_[static_cast<std::size_t>(n)].frontier.pop();
  const long double v = candidate_value(n, c.first, c.second);
  states_[static_cast<std::size_t>(n)].terms.push_back(Term{v, c.first, c.second});
  switch (graph_.node(n).kind) {
    case Kind::kNegation:
      offer(n, c.first + 1, 0);
      break;
    case Kind::kSum:
      offer(n, c.first, c.second + 1);
      break;
    case Kind::kProduct:
      // With child terms 5, 3 and 4, 1, taking (0, 0) = 20 offers 5 and 12; taking 12 offers (1,
      // 1) = 3. The terms come out as 20, 12, 5, 3.
      offer(n, c.first, c.second + 1);
      if (c.second == 0) {
        offer(n, c.first + 1, 0);
      }
      break;
    case Kind::kFactor:
      break;
  }
  return true;
}

std::vector<std::string> BestTerms::factors(int n, std::size_t k) const {
  std::vector<std::string> out;
  collect(n, k, out);
  return out;
}

void BestTerms::collect(int n, std::size_t k, std::vector<std::string>& out) const {
  // Iterative along the first child, recursive along the second: a chain
  // of products (built left-deep) does not deepen the recursion. The
  // second children's factors follow, the innermost first.
  std::vector<std::vector<std::string>> seconds;
  for (;;) {
    const Node& node = graph_.node(n);
    if (node.kind == Kind::kFactor) {
      if (listed(node)) {
        out.push_back(node.factor);
      }
      break;
    }
    const Term& t = states_[static_cast<std::size_t>(n)].terms[k];
    if (node.kind == Kind::kNegation) {
      n = node.children[0];
      k = t.first;
    } else if (node.kind == Kind::kSum) {
      n = node.children[t.first];
      k = t.second;
    } else {
      seconds.emplace_back();
      collect(node.children[1], t.second, seconds.back());
      n = node.children[0];
      k = t.first;
    }
  }
  // For (a*b)*c the walk stores c, then b, and ends at a; going backwards through the stored lists
  // gives a, b, c.
  for (auto it = seconds.rbegin(); it != seconds.rend(); ++it) {
    out.insert(out.end(), it->begin(), it->end());
  }
}

}  // namespace terms
