// Matrix files of elements with four ends of their own (`g`), nullors
// (`o`) and sources between two rows (`c`), mixed with entries (`a`, `n`,
// `b`): the determinant and every numerator that symexp writes, in tree mode
// and in the shared mode, with the splits on and off, against the dense
// matrix that the lines stamp, solved by Eigen. And the point of elements:
// a network of R, C, L and G written so has one product per spanning tree.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "symexp/driver/analyzer.h"
#include "symexp/testing/result_values.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::ElementFile;
using testing::FileLine;
using testing::result_values;
using testing::setup_files;

bool in_master(const FileLine& l) { return l.kind != 'b' && l.kind != 'c'; }
bool ideal(const FileLine& l) { return l.kind == 'o' || l.kind == 'n'; }

// The matrix of a file: rows and columns are the nodes that the lines of
// the matrix name, the datum struck. Each line stamps its value times
// (e_i - e_j)(e_k - e_l)' (an entry: e_i e_k').
class Dense {
 public:
  explicit Dense(const ElementFile& f) : f_(f) {
    for (const FileLine& l : f.lines)
      if (in_master(l))
        for (int x : l.ends)
          if (x != 0 && std::find(nodes_.begin(), nodes_.end(), x) == nodes_.end())
            nodes_.push_back(x);
  }

  // With every ideal line in `on` at 1, every other at 0.
  Eigen::MatrixXd matrix(const std::vector<const FileLine*>& on) const {
    const int n = static_cast<int>(nodes_.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    for (const FileLine& l : f_.lines) {
      if (!in_master(l)) continue;
      const bool lit = std::find(on.begin(), on.end(), &l) != on.end();
      const double v = ideal(l) ? lit : l.value;
      stamp(a, l.ends[0], l.ends[2], v);
      stamp(a, l.ends[0], l.ends[3], -v);
      stamp(a, l.ends[1], l.ends[2], -v);
      stamp(a, l.ends[1], l.ends[3], v);
    }
    return a;
  }

  Eigen::VectorXd rhs() const {
    Eigen::VectorXd b = Eigen::VectorXd::Zero(static_cast<int>(nodes_.size()));
    for (const FileLine& l : f_.lines) {
      if (in_master(l)) continue;
      if (index(l.ends[0]) >= 0) b(index(l.ends[0])) += l.value;
      if (l.kind == 'c' && index(l.ends[1]) >= 0) b(index(l.ends[1])) -= l.value;
    }
    return b;
  }

  // The determinant (column < 0) or Cramer's numerator of a column, as
  // symexp means them with ideal lines: the coefficient of the product of
  // the ideal lines' values. The matrix is linear in each of them (a rank-one
  // term), so that coefficient is the alternating sum over the subsets of
  // the ideal lines at 1. Ideal entries of the unknown's column leave with
  // it (the design's documented reading); a nullor never does.
  double value(int column, double* scale) const {
    std::vector<const FileLine*> ideals;
    for (const FileLine& l : f_.lines)
      if (ideal(l) && !(column >= 0 && l.kind == 'n' && l.ends[2] == column)) ideals.push_back(&l);
    double total = 0;
    *scale = 1;
    for (unsigned subset = 0; subset < (1u << ideals.size()); ++subset) {
      std::vector<const FileLine*> on;
      for (std::size_t i = 0; i < ideals.size(); ++i)
        if (subset >> i & 1) on.push_back(ideals[i]);
      Eigen::MatrixXd a = matrix(on);
      if (column >= 0) a.col(index(column)) = rhs();
      const int left = static_cast<int>(ideals.size()) - std::popcount(subset);
      total += (left % 2 ? -1 : 1) * a.determinant();
      double bound = 1;  // Hadamard's
      for (int r = 0; r < a.rows(); ++r) bound *= 1 + a.row(r).norm();
      *scale = std::max(*scale, bound);
    }
    return total;
  }

  bool has_ideal() const {
    return std::any_of(f_.lines.begin(), f_.lines.end(),
                       [](const FileLine& l) { return ideal(l); });
  }
  int index(int node) const {
    const auto it = std::find(nodes_.begin(), nodes_.end(), node);
    return node == 0 || it == nodes_.end() ? -1 : static_cast<int>(it - nodes_.begin());
  }

 private:
  void stamp(Eigen::MatrixXd& a, int r, int c, double v) const {
    if (index(r) >= 0 && index(c) >= 0) a(index(r), index(c)) += v;
  }
  const ElementFile& f_;
  std::vector<int> nodes_;
};

Mode shared_mode() {
  Mode m;
  m.shared = true;
  return m;
}

TEST(Elements, DeterminantAndNumeratorsAgainstEigen) {
  std::mt19937 rng(1919);
  int nonzero = 0, solved = 0;
  for (int round = 0; round < 1200; ++round) {
    const ElementFile f = testing::random_element_file(rng, 2 + static_cast<int>(rng() % 4));
    const Dense dense(f);
    // The unknowns must be columns of the matrix.
    if (std::any_of(f.unknowns.begin(), f.unknowns.end(),
                    [&](int x) { return dense.index(x) < 0; }))
      continue;
    double scale = 1;
    std::map<std::string, double> want{{"det", dense.value(-1, &scale)}};
    for (int x : f.unknowns) {
      double s = 1;
      want["x" + std::to_string(x)] = dense.value(x, &s);
      scale = std::max(scale, s);
    }
    // Cramer's numerators are what a solve gives times the determinant.
    if (!dense.has_ideal() && std::abs(want["det"]) > 0.5) {
      ++solved;
      const Eigen::VectorXd x = dense.matrix({}).fullPivLu().solve(dense.rhs());
      for (int k : f.unknowns)
        ASSERT_NEAR(want["x" + std::to_string(k)], x(dense.index(k)) * want["det"], 1e-9 * scale)
            << f.text;
    }
    nonzero += std::abs(want["det"]) > 0.5;
    const std::string setup = setup_files()[round % setup_files().size()];
    for (const Mode& mode : {Mode{}, shared_mode()}) {
      const std::map<std::string, double> got = result_values(analyze(setup, f.text, {}, mode).out);
      for (const auto& [name, v] : want) {
        ASSERT_TRUE(got.count(name)) << name << "\n" << f.text;
        ASSERT_NEAR(got.at(name), v, 1e-9 * scale)
            << name << (mode.shared ? " shared" : " tree") << "\nsetup.sym:\n"
            << setup << "matrix:\n"
            << f.text;
      }
    }
  }
  EXPECT_GT(nonzero, 400);
  EXPECT_GT(solved, 200);
}

// The split at two nodes may take a separator that only a chain edge joins
// to one side: here hub 3 and node 7, which only g1 (3-7) reaches. Without
// the coupling element that side's factor is zero, not its value over its
// own nodes (which gave 1 + g1 times the rest instead of g1 times it).
TEST(Elements, TwoNodeSplitWhoseSeparatorOneSideMisses) {
  ElementFile f;
  f.lines = {{'g', {5, 3, 5, 3}, 11}, {'g', {3, 7, 3, 7}, 17}, {'g', {2, 0, 2, 0}, 23},
             {'g', {2, 5, 3, 8}, 29}, {'g', {3, 8, 3, 8}, 31}, {'o', {5, 4, 5, 4}, 0},
             {'g', {3, 8, 2, 0}, 41}, {'g', {0, 4, 0, 4}, 43}};
  f.text = "t\n";
  for (std::size_t k = 0; k < f.lines.size(); ++k) {
    const FileLine& l = f.lines[k];
    f.text += std::string(1, l.kind) + "x" + std::to_string(k);
    for (int e : l.ends) f.text += " " + std::to_string(e);
    f.text += l.kind == 'g' ? " " + std::to_string(l.value) + "\n" : "\n";
  }
  f.text += ".d\n";
  double scale = 1;
  const double want = -3827516;
  const double solved = Dense(f).value(-1, &scale);
  ASSERT_NEAR(solved, want, 1e-9 * scale);
  for (const char* setup : setup_files())
    for (const Mode& mode : {Mode{}, shared_mode()})
      EXPECT_EQ(result_values(analyze(setup, f.text, {}, mode).out).at("det"), want) << setup;
}

// Small files that show each rule of the working tables on its own.
TEST(Elements, SectionCases) {
  struct Case {
    const char* what;
    const char* lines;
    const char* det;  // the sections' texts
    const char* x1;
  } cases[] = {
      // A source into node 1 of two conductances in series: 1 -A- 2 -B- 0.
      {"conductances", "gA 1 2 1 2 2\ngB 2 0 2 0 3\nbI 1 1\n", " aA*aB", "bI*(aA+aB)"},
      // b = (-1, 1): x1 = (-(A + B) + A) / AB.
      {"a source between two rows", "gA 1 2 1 2 2\ngB 2 0 2 0 3\ncI 2 1 1\n", " aA*aB", "-aB*bI"},
      // A transconductance from v1 into node 2: det [[A, 0], [gm, B]].
      {"a transconductance", "gA 1 0 1 0 2\nggm 2 0 1 0 5\ngB 2 0 2 0 3\nbI 1 1\n", " aA*aB",
       "aB*bI"},
      // The nullator from 1 to the datum holds v1 at 0.
      {"a nullator on the column", "gA 1 2 1 2 2\ngB 2 0 2 0 3\no 2 0 1 0\nbI 1 1\n", " aA", ""},
      // An ideal entry of the column leaves with it, as entries always have.
      {"an ideal entry on the column", "a 1 1 1\na3 1 2 1\nn 2 1\na2 2 2 1\nbI 1 1\n", " -a3",
       "a2*bI"},
      // Rows that all sum to zero: no line reaches the datum. Column 1 of
      // the numerator is b = (1, 0), and det [[1, -A], [0, A]] = A.
      {"no datum", "gA 1 2 1 2 2\nbI 1 1\n", "  0\r\n", "bI*aA"},
      // A loop adds nothing, but its node is a row of the matrix.
      {"a loop", "gA 1 0 1 0 2\ngL 2 2 1 0 5\nbI 1 1\n", "  0\r\n", ""},
      {"a loop beside its node", "gA 1 0 1 0 2\ngL 1 1 1 0 5\nbI 1 1\n", " aA", "bI"},
      // A nullor whose norator is a loop leaves no tree.
      {"a forced loop", "gA 1 0 1 0 2\ngB 2 0 2 0 2\no 2 2 1 2\nbI 1 1\n", "  0\r\n", ""},
  };
  for (const Case& c : cases) {
    const std::string out = analyze(setup_files()[0], std::string("t\n") + c.lines + ".x1 1\n").out;
    const std::string want =
        std::string("\r\ndet= \r\n") + c.det + ";\r\nx1= \r\n(\r\n" + c.x1 + "\r\n)/det";
    EXPECT_NE(out.find(want), std::string::npos) << c.what << "\n" << out;
  }
}

// Kirchhoff: the number of spanning trees of a connected multigraph is any
// cofactor of its Laplacian.
double spanning_trees(int nodes, const std::vector<std::pair<int, int>>& edges) {
  Eigen::MatrixXd l = Eigen::MatrixXd::Zero(nodes, nodes);
  for (auto [i, j] : edges) {
    l(i, i) += 1;
    l(j, j) += 1;
    l(i, j) -= 1;
    l(j, i) -= 1;
  }
  return l.bottomRightCorner(nodes - 1, nodes - 1).determinant();
}

// A result file with every sign made +: its determinant, with every name
// 1, is the number of products that the expansion writes out.
std::string without_signs(const std::string& out) {
  std::string r;
  for (char c : out) {
    if (c != '-') {
      r += c;
      continue;
    }
    const std::size_t before = r.find_last_not_of(" \r\n");
    const char prev = before == std::string::npos ? '=' : r[before];
    if (prev != '*' && prev != '(' && prev != '=' && prev != '+') r += '+';
  }
  return r;
}

struct Count {
  double value;     // the determinant with every name 1
  double products;  // the products written, each counted as +1
};

// A network of R, C, L and G, each element one `g` line of value 1.
Count count(const std::vector<std::pair<int, int>>& edges, const std::string& setup,
            const Mode& mode) {
  std::string mat = "network\n";
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const std::string i = std::to_string(edges[k].first), j = std::to_string(edges[k].second);
    mat += "gR" + std::to_string(k) + " " + i + " " + j + " " + i + " " + j + " 1\n";
  }
  const std::string out = analyze(setup, mat + ".d\n", {}, mode).out;
  return {result_values(out).at("det"), result_values(without_signs(out)).at("det")};
}

// The splits at three to five nodes write signed sums over the pairings of
// their separators, whose terms cancel; the expansion, the reductions and
// the splits at one and two nodes write one product per common tree.
bool cancellation_free(const std::string& setup) {
  return setup == setup_files()[0] || setup == setup_files()[1];
}

TEST(Elements, NetworksHaveOneTermPerSpanningTree) {
  std::mt19937 rng(387072);
  int free = 0;
  for (int round = 0; round < 150; ++round) {
    const int nodes = 3 + static_cast<int>(rng() % 5);  // the datum among them
    std::vector<std::pair<int, int>> edges;
    for (int i = 1; i < nodes; ++i) edges.push_back({static_cast<int>(rng() % i), i});
    for (int extra = static_cast<int>(rng() % (2 * nodes)); extra > 0; --extra) {
      const int i = static_cast<int>(rng() % nodes), j = static_cast<int>(rng() % nodes);
      if (i != j) edges.push_back({i, j});  // parallel ones too
    }
    std::shuffle(edges.begin(), edges.end(), rng);
    const double trees = std::round(spanning_trees(nodes, edges));
    const std::string setup = setup_files()[round % setup_files().size()];
    for (const Mode& mode : {Mode{}, shared_mode()}) {
      const Count c = count(edges, setup, mode);
      EXPECT_EQ(c.value, trees) << setup;
      if (!cancellation_free(setup)) continue;
      EXPECT_EQ(c.products, trees) << setup << (mode.shared ? "shared" : "tree");
      ++free;
    }
  }
  EXPECT_GT(free, 90);
}

// The 4 x 4 resistor grid with a source and a load resistor at two opposite
// corners: 387 072 trees, where its entries give 491 995 400 products.
TEST(Elements, ResistorGridHasOneTermPerSpanningTree) {
  std::vector<std::pair<int, int>> edges{{1, 0}, {16, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const int i = 4 * r + c + 1;
      if (c < 3) edges.push_back({i, i + 1});
      if (r < 3) edges.push_back({i, i + 4});
    }
  ASSERT_EQ(std::round(spanning_trees(17, edges)), 387072);
  for (const char* setup : setup_files()) {
    const Count c = count(edges, setup, Mode{});
    EXPECT_EQ(c.value, 387072) << setup;
    if (cancellation_free(setup)) {
      EXPECT_EQ(c.products, 387072) << setup;
    }
  }
}

}  // namespace
}  // namespace sym
