/*
 * Evaluates small element tables and expression texts as plain numbers, and draws random tables to
 * try them on. table_value numbers the nodes, then grows sets of elements while two partitions
 * keep the row edges and the column edges free of cycles; each full set adds its two incidence
 * determinants times its element values. expression_value parses its text in one pass by recursive
 * descent. Both look names up through name_value, so a name without a value throws instead of
 * counting as 0.
 */
#include "symexp/decompose/brute_force.h"

#include "symexp/decompose/connectivity.h"

#include <cmath>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sym::testing {

namespace {

// Determinant by elimination with partial pivoting.
double determinant(std::vector<std::vector<double>> a) {
  const std::size_t n = a.size();
  // Stays 1 for a matrix of size 0, which a table with a single node produces.
  double det = 1;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // The entries start as 0, 1 or -1, so a pivot this small is rounding residue of a true 0.
    if (std::fabs(a[p][c]) < 1e-12) return 0;
    if (p != c) {
      std::swap(a[p], a[c]);
      det = -det;
    }
    det *= a[c][c];
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return det;
}

// The determinant of the incidence matrix of the chosen edges over all
// nodes but the first.
double incidence(const std::vector<NodeChar>& nodes,
                 const std::vector<std::pair<NodeChar, NodeChar>>& edges) {
  // Needs at least one node, or the subtraction wraps, and at least this many edges; table_value
  // ensures both.
  const std::size_t n = nodes.size() - 1;
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0));
  auto row_of = [&](NodeChar x) {
    for (std::size_t i = 1; i < nodes.size(); ++i)
      if (nodes[i] == x) return static_cast<int>(i) - 1;
    // The first node has no row, so an edge at it leaves a single entry in its column.
    return -1;
  };
  for (std::size_t c = 0; c < n; ++c) {
    if (edges[c].first == edges[c].second) continue;
    if (int r = row_of(edges[c].first); r >= 0) m[r][c] += 1;
    if (int r = row_of(edges[c].second); r >= 0) m[r][c] -= 1;
  }
  // A reduced incidence matrix has determinant -1, 0 or 1, so rounding removes the elimination
  // error exactly.
  return std::round(determinant(m));
}

double name_value(const std::string& name, const Values& values) {
  if (name == "1") return 1;
  auto it = values.find(name);
  if (it == values.end()) throw std::runtime_error("no value for " + name);
  return it->second;
}

// sum calls product, product calls factor, and factor returns to sum inside brackets, which gives
// * its precedence over + and -. Spaces are not skipped but become part of a name. The text and
// the map are only referenced and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const Values& values)
      : s_(text), values_(values) {}

  double parse() {
    if (s_.empty()) return 0;
    double v = sum();
    // A stray bracket ends up here: in "a)b" sum stops at the ")" with two characters unread.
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
    // The sign binds to the next factor only, and signs may repeat: "a--b" is a minus (-b).
    if (eat('-')) return -factor();
    if (eat('(')) {
      double v = sum();
      if (!eat(')')) throw std::runtime_error("missing )");
      return v;
    }
    std::size_t start = i_;
    while (i_ < s_.size() && std::string_view("+-*()").find(s_[i_]) ==
                                 std::string_view::npos)
      ++i_;
    if (start == i_) throw std::runtime_error("missing name");
    return name_value(std::string(s_.substr(start, i_ - start)), values_);
  }

  std::string_view s_;
  const Values& values_;
  std::size_t i_ = 0;
};

}  // namespace

// Partition of node indices for the cycle test of a growing edge set.
struct Forest {
  // A node that is its own parent is the root of its set.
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

double table_value(const Table& t, const Values& values) {
  std::vector<NodeChar> nodes;
  // Numbers nodes by first appearance. The loop below enters all of them, so the later calls in
  // visit only look up and the partitions keep their size.
  auto index = [&](NodeChar x) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == x) return static_cast<int>(i);
    nodes.push_back(x);
    return static_cast<int>(nodes.size()) - 1;
  };
  for (const Element& e : t) {
    index(e.row_a);
    index(e.row_b);
    index(e.col_a);
    index(e.col_b);
  }
  if (nodes.empty()) return 0;
  const std::size_t size = nodes.size() - 1;
  const std::size_t n = t.size();
  Forest start;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    start.parent.push_back(static_cast<int>(i));
  double total = 0;
  std::vector<std::size_t> pick;
  // Every set of exactly `size` elements holding all forced ones, skipping
  // sets whose row or column edges close a cycle (their determinant is 0).
  auto visit = [&](auto&& self, std::size_t next, const Forest& rows,
                   const Forest& cols) -> void {
    if (pick.size() == size) {
      // Only elements from next on need the check, since a forced element before it was never
      // skipped: the skipping branch below requires a weight of 0 or more.
      for (std::size_t i = next; i < n; ++i)
        if (t[i].weight < 0) return;
      std::vector<std::pair<NodeChar, NodeChar>> row_edges, col_edges;
      double product = 1;
      for (std::size_t p : pick) {
        row_edges.emplace_back(t[p].row_a, t[p].row_b);
        col_edges.emplace_back(t[p].col_a, t[p].col_b);
        product *= name_value(t[p].name.str(), values);
      }
      // A lone element "1010" with value x has -1 in both matrices and so adds x; "0110" has -1
      // and 1 and adds -x.
      total += incidence(nodes, row_edges) * incidence(nodes, col_edges) *
               product;
      return;
    }
    if (next == n || n - next < size - pick.size()) return;
    // Joined copies leave rows and cols unchanged for the branch that skips this element, even
    // when only the first join succeeds.
    Forest r = rows;
    Forest c = cols;
    if (r.join(index(t[next].row_a), index(t[next].row_b)) &&
        c.join(index(t[next].col_a), index(t[next].col_b))) {
      pick.push_back(next);
      self(self, next + 1, r, c);
      pick.pop_back();
    }
    if (t[next].weight >= 0) self(self, next + 1, rows, cols);
  };
  visit(visit, 0, start, start);
  return total;
}

double expression_value(std::string_view text, const Values& values) {
  return Parser(text, values).parse();
}

// ends must hold at least four characters, which is not checked.
Element element(std::string_view ends, std::string name, int weight) {
  Element e;
  e.row_a = static_cast<NodeChar>(ends[0]);
  e.row_b = static_cast<NodeChar>(ends[1]);
  e.col_a = static_cast<NodeChar>(ends[2]);
  e.col_b = static_cast<NodeChar>(ends[3]);
  e.weight = static_cast<std::int16_t>(weight);
  e.name = std::move(name);
  return e;
}

SplitTable random_split(std::mt19937& rng, int k) {
  SplitTable s;
  for (int i = 0; i < k; ++i) s.seps.push_back(static_cast<NodeChar>('1' + i));
  std::vector<bool> in_a;
  for (int part = 0; part < 2; ++part) {
    std::string own = part == 0 ? "67" : "89";
    // Keeps one or both of the part's own nodes, as in "6" or "67".
    own.resize(1 + rng() % 2);
    const std::string pool = std::string(s.seps.begin(), s.seps.end()) + own;
    // Enough elements for trees through the part, with one edge at every
    // separator and every own node.
    const int count = static_cast<int>(pool.size()) + 1 + static_cast<int>(rng() % 2);
    for (int i = 0; i < count; ++i) {
      auto pick = [&] { return pool[rng() % pool.size()]; };
      const std::size_t n = pool.size();
      // Walking the pool by i puts every node on a row edge and on a column edge, as count exceeds
      // n. Braces evaluate left to right, so the two random picks come in a fixed order.
      std::string e{pool[i % n], pick(), pool[(i + 1) % n], pick()};
      if (e[0] == e[1]) e[1] = pool[(i + 1) % n];
      if (e[2] == e[3]) e[3] = pool[(i + 2) % n];
      if (rng() % 2) std::swap(e[0], e[1]);
      if (rng() % 2) std::swap(e[2], e[3]);
      const std::string name = "x" + std::to_string(s.t.size());
      s.t.push_back(element(e, name, rng() % 9 == 0 ? -1 : 1));
      // Values run from 0.5 to 1.499, so no product vanishes because of a zero value.
      s.values[name] = 0.5 + (rng() % 1000) / 1000.0;
      in_a.push_back(part == 0);
    }
  }
  const int E = transfor(s.t, s.edges);
  // Two consecutive edges belong to one element: edges 6 and 7 look up in_a[3]. Marking overwrites
  // end_a, so it must follow transfor.
  for (int i = 0; i < E; ++i)
    if (in_a[i / 2]) s.edges[i].end_a = kVisited;
  return s;
}

}  // namespace sym::testing
