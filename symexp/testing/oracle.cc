/*
 * Computes by direct enumeration the numbers that symbolic results are checked against.
 * table_value builds element subsets by backtracking, with one forest per graph to cut off cycles,
 * and weighs each full subset by two exact integer determinants and the values of its names. Names
 * go through NameParser, which knows sums but no products; ExpressionParser adds the products and
 * hands each name to name_value. Leftover text, an unknown name or a node outside the set throws
 * instead of giving a number. No state outlives a call.
 */
#include "symexp/testing/oracle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace sym::testing {
namespace {

// A merged name: identifiers and numbers joined by '+' and '-', with
// brackets.
struct NameParser {
  const std::string& s;
  const Values& values;
  // The next unread character. name_value compares it with the length at the end to reject text
  // that sum left unread.
  std::size_t pos = 0;

  // Works from left to right: with a1 = 2, a2 = 3 and a3 = 5, a1-a2+a3 goes 2, -1, 4.
  double sum() {
    double v = term();
    while (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
      const char op = s[pos++];
      const double w = term();
      v = op == '+' ? v + w : v - w;
    }
    return v;
  }

  // A leading minus recurses into term, not sum, so -a1+a2 negates a1 alone. A bracket goes back
  // to sum, so a minus before it applies to the whole content.
  double term() {
    if (pos < s.size() && s[pos] == '-') {
      ++pos;
      return -term();
    }
    if (pos < s.size() && s[pos] == '(') {
      ++pos;
      const double v = sum();
      if (pos >= s.size() || s[pos] != ')') throw std::invalid_argument(s);
      ++pos;
      return v;
    }
    const std::size_t start = pos;
    while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_'))
      ++pos;
    const std::string token = s.substr(start, pos - start);
    if (token.empty()) throw std::invalid_argument(s);
    // A number is taken as it stands, so the name 1 needs no entry in values.
    if (std::isdigit(static_cast<unsigned char>(token[0])))
      return static_cast<double>(std::stoll(token));
    const auto it = values.find(token);
    if (it == values.end()) throw std::invalid_argument("no value for " + token);
    return it->second;
  }
};

// An expression as the expansion writes it: sums of products of names.
class ExpressionParser {
 public:
  ExpressionParser(std::string_view text, const Values& values) : s_(text), values_(values) {}

  double parse() {
    if (s_.empty()) return 0;
    const double v = sum();
    if (i_ != s_.size()) throw std::runtime_error("trailing text");
    return v;
  }

 private:
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  double sum() {
    double v = product();
    for (;;) {
      if (eat('+'))
        v += product();
      else if (eat('-'))
        v -= product();
      else
        return v;
    }
  }
  double product() {
    double v = factor();
    while (eat('*')) v *= factor();
    return v;
  }
  double factor() {
    if (eat('-')) return -factor();
    if (eat('(')) {
      const double v = sum();
      if (!eat(')')) throw std::runtime_error("missing )");
      return v;
    }
    // The name ends at the next operator or bracket, so this parser resolves the brackets of a
    // merged name itself and name_value gets a single token.
    const std::size_t start = i_;
    while (i_ < s_.size() && std::string_view("+-*()").find(s_[i_]) == std::string_view::npos) ++i_;
    if (start == i_) throw std::runtime_error("missing name");
    return name_value(std::string(s_.substr(start, i_ - start)), values_);
  }

  std::string_view s_;
  const Values& values_;
  std::size_t i_ = 0;
};

// The determinant of a square integer matrix (exact, fraction-free).
std::int64_t determinant(std::vector<std::vector<std::int64_t>> m) {
  const std::size_t n = m.size();
  // Bareiss elimination: prev is the pivot of the step before, which divides each new entry
  // without remainder. For the rows 2 3 and 5 7 the only update is (7*2 - 5*3) / 1 = -1, the
  // determinant.
  std::int64_t sign = 1, prev = 1;
  for (std::size_t k = 0; k < n; ++k) {
    // A zero pivot would make the next division fail, so a lower row is swapped in, which flips
    // the sign. If the column has no nonzero entry from row k down, the determinant is 0.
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
  // The last pivot is the determinant up to the sign of the swaps. The empty matrix gives 1, which
  // a set of one node needs for its tree without edges.
  return n == 0 ? 1 : sign * m[n - 1][n - 1];
}

// The reduced incidence determinant of the edges (given by the indices of
// their ends in the node set) over all nodes but the first.
std::int64_t incidence(std::size_t nodes, const std::vector<std::pair<int, int>>& edges) {
  const std::size_t n = nodes - 1;
  std::vector<std::vector<std::int64_t>> m(n, std::vector<std::int64_t>(n, 0));
  // Column c stands for edge c. Index 0 is the struck node and gets no entry; the two ends of a
  // loop cancel because they are added, not assigned.
  for (std::size_t c = 0; c < n; ++c) {
    if (edges[c].first > 0) m[edges[c].first - 1][c] += 1;
    if (edges[c].second > 0) m[edges[c].second - 1][c] -= 1;
  }
  return determinant(std::move(m));
}

// Partition of node indices for the cycle test of a growing edge set.
struct Forest {
  std::vector<int> parent;
  int root(int x) const {
    while (parent[x] != x) x = parent[x];
    return x;
  }
  // Adds the edge x-y; false when it closes a cycle (a loop included).
  bool join(int x, int y) {
    x = root(x);
    y = root(y);
    if (x == y) return false;
    parent[x] = y;
    return true;
  }
};

}  // namespace

double name_value(const std::string& name, const Values& values) {
  NameParser p{name, values};
  const double v = p.sum();
  if (p.pos != name.size()) throw std::invalid_argument(name);
  return v;
}

// Every set of exactly nodes - 1 elements holding all forced ones is visited,
// skipping the sets whose row or column edges close a cycle (a loop
// included): their determinants are 0.
double table_value(const Table& t, const std::vector<NodeChar>& node_set, const Values& values) {
  if (node_set.empty()) return 0;
  auto index = [&](NodeChar x) {
    const auto it = std::find(node_set.begin(), node_set.end(), x);
    if (it == node_set.end()) throw std::invalid_argument("node outside the set");
    return static_cast<int>(it - node_set.begin());
  };
  struct Ends {
    int row_a, row_b, col_a, col_b;
  };
  std::vector<Ends> ends;
  for (const Element& e : t)
    ends.push_back({index(e.row_a), index(e.row_b), index(e.col_a), index(e.col_b)});
  const std::size_t size = node_set.size() - 1;
  const std::size_t n = t.size();
  Forest start;
  for (std::size_t i = 0; i < node_set.size(); ++i) start.parent.push_back(static_cast<int>(i));
  double total = 0;
  std::vector<std::size_t> pick;
  auto visit = [&](auto&& self, std::size_t next, const Forest& rows, const Forest& cols) -> void {
    if (pick.size() == size) {
      // The set is full, so everything from next on is left out, and a forced element there rules
      // the set out. Forced ones before next are already in pick.
      for (std::size_t i = next; i < n; ++i)
        if (t[i].weight < 0) return;
      std::vector<std::pair<int, int>> row_edges, col_edges;
      double product = 1;
      for (std::size_t p : pick) {
        row_edges.emplace_back(ends[p].row_a, ends[p].row_b);
        col_edges.emplace_back(ends[p].col_a, ends[p].col_b);
        product *= name_value(t[p].name.str(), values);
      }
      // Striking another node would change the sign of both determinants alike, so their product
      // doesn't depend on which node comes first.
      const std::int64_t rc =
          incidence(node_set.size(), row_edges) * incidence(node_set.size(), col_edges);
      total += static_cast<double>(rc) * product;
      return;
    }
    if (next == n || n - next < size - pick.size()) return;
    // Working on copies leaves rows and cols intact for the branch without this element, even when
    // the row join succeeds and the column join then fails.
    Forest r = rows;
    Forest c = cols;
    if (r.join(ends[next].row_a, ends[next].row_b) && c.join(ends[next].col_a, ends[next].col_b)) {
      pick.push_back(next);
      self(self, next + 1, r, c);
      pick.pop_back();
    }
    // A forced element has no branch without it: if it closes a cycle, this path ends and adds
    // nothing.
    if (t[next].weight >= 0) self(self, next + 1, rows, cols);
  };
  visit(visit, 0, start, start);
  return total;
}

double table_value(const Table& t, const Values& values) {
  return table_value(t, node_set_of(t), values);
}

// Within an element the row ends come before the column ends: 1020 gives 1, 0, 2, and table_value
// then strikes node 1.
std::vector<NodeChar> node_set_of(const Table& t) {
  std::vector<NodeChar> out;
  for (const Element& e : t)
    for (NodeChar x : {e.row_a, e.row_b, e.col_a, e.col_b})
      if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
  return out;
}

double expression_value(std::string_view text, const Values& values) {
  return ExpressionParser(text, values).parse();
}

}  // namespace sym::testing
