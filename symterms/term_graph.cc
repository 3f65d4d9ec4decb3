/*
 * Builds the term graph from the bottom up and splits it by kept names. The builders work out a
 * node's value, term count and longest term from children that already exist, and add checks the
 * limits and appends the node. As children have smaller indices than their parents, split_kept
 * needs only one forward pass.
 */
#include "symterms/term_graph.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

namespace terms {

// Both limits are checked before the append, so a refused node leaves the graph unchanged. A count
// of exactly 2^4096 has 4097 bits and is refused.
int Graph::add(Node n) {
  if (n.factors > kMostFactors) {
    throw TooLarge("terms of more than " + std::to_string(kMostFactors) + " factors");
  }
  if (mpz_sizeinbase(n.count.get_mpz_t(), 2) > kMostCountBits) {
    throw TooLarge("more than 2^" + std::to_string(kMostCountBits) + " terms");
  }
  nodes_.push_back(std::move(n));
  return size() - 1;
}

int Graph::factor(std::string text, long double value) {
  Node n;
  n.kind = Kind::kFactor;
  n.value = value;
  n.factor = std::move(text);
  return add(std::move(n));
}

int Graph::negation(int child) {
  Node n;
  n.kind = Kind::kNegation;
  n.value = -node(child).value;
  n.count = node(child).count;
  n.factors = node(child).factors;
  n.children = {child};
  return add(std::move(n));
}

int Graph::sum(std::vector<int> children) {
  assert(!children.empty());
  if (children.size() == 1) {
    return children.front();
  }
  Node n;
  n.kind = Kind::kSum;
  // A new Node counts as one term, so the count must restart at 0: children of 2 and 3 terms give
  // 5, not 6.
  n.count = 0;
  n.factors = 0;
  for (int c : children) {
    n.value += node(c).value;
    n.count += node(c).count;
    n.factors = std::max(n.factors, node(c).factors);
  }
  n.children = std::move(children);
  return add(std::move(n));
}

// Folds from the left, so {a, b, c} becomes (a*b)*c. Counts multiply and factors add: 2 terms
// times 3 terms, all of one factor, make 6 terms of two factors.
int Graph::product(const std::vector<int>& children) {
  assert(!children.empty());
  int result = children.front();
  for (std::size_t i = 1; i < children.size(); ++i) {
    Node n;
    n.kind = Kind::kProduct;
    n.value = node(result).value * node(children[i]).value;
    n.factors = node(result).factors + node(children[i]).factors;
    n.count = node(result).count * node(children[i]).count;
    n.children = {result, children[i]};
    result = add(std::move(n));
  }
  return result;
}

namespace {

// A sum of the nodes that exist (-1 for none).
int sum_of(Graph& g, std::vector<int> parts) {
  std::erase(parts, -1);
  return parts.empty() ? -1 : g.sum(std::move(parts));
}

// A side without terms leaves the product without any, so -1 is passed on and never used as an
// index.
int product_of(Graph& g, int a, int b) { return a < 0 || b < 0 ? -1 : g.product({a, b}); }

}  // namespace

KeptSplit split_kept(const Graph& g, const std::vector<std::string>& names) {
  KeptSplit s;
  s.kept.assign(static_cast<std::size_t>(g.size()), -1);
  s.rest.assign(static_cast<std::size_t>(g.size()), -1);
  for (int i = 0; i < g.size(); ++i) {
    const Node& n = g.node(i);
    auto u = static_cast<std::size_t>(i);
    auto kept = [&](int c) { return s.kept[static_cast<std::size_t>(c)]; };
    auto rest = [&](int c) { return s.rest[static_cast<std::size_t>(c)]; };
    switch (n.kind) {
      case Kind::kFactor: {
        // The whole text is compared, so a name must match exactly as written.
        const bool is_kept = std::find(names.begin(), names.end(), n.factor) != names.end();
        (is_kept ? s.kept : s.rest)[u] = s.split.factor(n.factor, n.value);
        break;
      }
      case Kind::kNegation:
        if (kept(n.children[0]) >= 0) {
          s.kept[u] = s.split.negation(kept(n.children[0]));
        }
        if (rest(n.children[0]) >= 0) {
          s.rest[u] = s.split.negation(rest(n.children[0]));
        }
        break;
      case Kind::kSum: {
        std::vector<int> k;
        std::vector<int> r;
        for (int c : n.children) {
          k.push_back(kept(c));
          r.push_back(rest(c));
        }
        s.kept[u] = sum_of(s.split, std::move(k));
        s.rest[u] = sum_of(s.split, std::move(r));
        break;
      }
      case Kind::kProduct: {
        const int a = n.children[0];
        const int b = n.children[1];
        // A term is free of kept names only if both its halves are; the other three pairings are
        // kept. With K kept, (K+x)*(K+y) gives the rest x*y and the kept terms K*K, K*y and x*K,
        // four terms in all, each once.
        s.rest[u] = product_of(s.split, rest(a), rest(b));
        s.kept[u] = sum_of(
            s.split, {product_of(s.split, kept(a), kept(b)), product_of(s.split, kept(a), rest(b)),
                      product_of(s.split, rest(a), kept(b))});
        break;
      }
    }
  }
  return s;
}

}  // namespace terms
