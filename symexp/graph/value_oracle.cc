/*
 * Computes by brute force the number that a table stands for. table_value tries the subsets of
 * elements one smaller than the node set, multiplies a subset's incidence determinants in the row
 * and column graphs by the values of its element names, and adds up the products. A small
 * recursive parser evaluates the names, and the determinants are taken in integers.
 */
#include "symexp/graph/value_oracle.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace sym::testing {

namespace {

struct NameParser {
  const std::string& s;
  const Values& values;
  std::size_t pos = 0;

  // Terms combine from left to right: with a1 to a5 valued 1 to 5, a1-a2+a3-(a4+a5) gives 1-2+3-9
  // = -7. Parsing stops at the first character that cannot continue the sum, so the caller checks
  // for the closing bracket or the end.
  std::int64_t sum() {
    std::int64_t v = term();
    while (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
      char op = s[pos++];
      std::int64_t w = term();
      v = op == '+' ? v + w : v - w;
    }
    return v;
  }

  std::int64_t term() {
    if (pos < s.size() && s[pos] == '-') {
      ++pos;
      return -term();
    }
    if (pos < s.size() && s[pos] == '(') {
      ++pos;
      std::int64_t v = sum();
      if (pos >= s.size() || s[pos] != ')') throw std::invalid_argument(s);
      ++pos;
      return v;
    }
    std::size_t start = pos;
    while (pos < s.size() &&
           (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_'))
      ++pos;
    std::string token = s.substr(start, pos - start);
    if (token.empty()) throw std::invalid_argument(s);
    if (std::isdigit(static_cast<unsigned char>(token[0]))) return std::stoll(token);
    auto it = values.find(token);
    if (it == values.end()) throw std::invalid_argument("no value for " + token);
    return it->second;
  }
};

// The reduced incidence determinant of the chosen elements in one graph.
std::int64_t incidence_det(const Table& t, const std::vector<std::size_t>& chosen,
                           const std::vector<NodeChar>& node_set, bool row) {
  std::size_t n = chosen.size();
  std::vector<std::vector<std::int64_t>> m(n, std::vector<std::int64_t>(n, 0));
  auto row_of = [&](NodeChar x) -> long {
    auto it = std::find(node_set.begin(), node_set.end(), x);
    if (it == node_set.end()) throw std::invalid_argument("node outside the set");
    return static_cast<long>(it - node_set.begin()) - 1;  // -1: struck
  };
  // A loop adds and subtracts 1 in the same row, which leaves a zero column and so a zero
  // determinant.
  for (std::size_t j = 0; j < n; ++j) {
    const Element& e = t[chosen[j]];
    long a = row_of(row ? e.row_a : e.col_a);
    long b = row_of(row ? e.row_b : e.col_b);
    if (a >= 0) m[a][j] += 1;
    if (b >= 0) m[b][j] -= 1;
  }
  return determinant(std::move(m));
}

}  // namespace

std::int64_t name_value(const std::string& name, const Values& values) {
  NameParser p{name, values};
  std::int64_t v = p.sum();
  if (p.pos != name.size()) throw std::invalid_argument(name);
  return v;
}

// Fraction-free (Bareiss) elimination: the division by the previous pivot leaves no remainder, so
// entries stay integers. For rows (2, 1) and (1, 3) the last entry becomes (3*2 - 1*1)/1 = 5, the
// determinant.
std::int64_t determinant(std::vector<std::vector<std::int64_t>> m) {
  std::size_t n = m.size();
  std::int64_t sign = 1, prev = 1;
  for (std::size_t k = 0; k < n; ++k) {
    if (m[k][k] == 0) {
      std::size_t r = k + 1;
      while (r < n && m[r][k] == 0) ++r;
      if (r == n) return 0;
      std::swap(m[k], m[r]);
      sign = -sign;
    }
    for (std::size_t i = k + 1; i < n; ++i)
      for (std::size_t j = k + 1; j < n; ++j)
        m[i][j] = (m[i][j] * m[k][k] - m[i][k] * m[k][j]) / prev;
    prev = m[k][k];
  }
  return n == 0 ? 1 : sign * m[n - 1][n - 1];
}

std::int64_t table_value(const Table& t, const std::vector<NodeChar>& node_set,
                         const Values& values) {
  if (node_set.empty()) return 0;
  // A spanning tree has one edge fewer than nodes, and only a subset that forms one in both graphs
  // has two nonzero determinants. A single node leaves just the empty subset, with determinants 1.
  std::size_t size = node_set.size() - 1;
  std::size_t m = t.size();
  if (m > 20) throw std::invalid_argument("table too large for the oracle");
  std::int64_t total = 0;
  for (std::uint32_t mask = 0; mask < (1u << m); ++mask) {
    if (static_cast<std::size_t>(__builtin_popcount(mask)) != size) continue;
    std::vector<std::size_t> chosen;
    bool forced_missing = false;
    for (std::size_t i = 0; i < m; ++i) {
      if (mask & (1u << i))
        chosen.push_back(i);
      else if (t[i].weight < 0)
        forced_missing = true;
    }
    if (forced_missing) continue;
    std::int64_t rc = incidence_det(t, chosen, node_set, true);
    if (rc == 0) continue;
    rc *= incidence_det(t, chosen, node_set, false);
    if (rc == 0) continue;
    for (std::size_t i : chosen) rc *= name_value(t[i].name.str(), values);
    total += rc;
  }
  return total;
}

// Nodes come in order of first appearance; incidence_det strikes the first one in both graphs.
std::vector<NodeChar> node_set_of(const Table& t) {
  std::vector<NodeChar> out;
  for (const Element& e : t)
    for (NodeChar x : {e.row_a, e.row_b, e.col_a, e.col_b})
      if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
  return out;
}

}  // namespace sym::testing
