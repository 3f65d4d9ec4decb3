// The graph operations against the brute-force value of a table: each one
// keeps the value once the factor, the sign and the zero result that it
// reports are taken into account.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "symexp/graph/element_table.h"
#include "symexp/graph/ideal.h"
#include "symexp/graph/node_reduction.h"
#include "symexp/graph/simplify.h"
#include "symexp/testing/oracle.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::name_value;
using testing::node_set_of;
using testing::Sample;
using testing::show;
using testing::table_value;
using testing::Values;

using NodeSet = std::vector<NodeChar>;

TEST(ValueOracleTest, MatrixAsReadGivesItsDeterminant) {
  Values v{{"a11", 2}, {"a12", 3}, {"a21", 5}, {"a22", 7}};
  Table t{el("1010", 1, "a11"), el("1020", 1, "a12"), el("2010", 1, "a21"), el("2020", 1, "a22")};
  EXPECT_EQ(table_value(t, node_set_of(t), v), 2 * 7 - 3 * 5);

  // Random sparse matrices against the permutation expansion.
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    int n = 1 + round % 4;
    std::vector<std::vector<std::int64_t>> m(n, std::vector<std::int64_t>(n, 0));
    std::vector<std::vector<bool>> present(n, std::vector<bool>(n, false));
    Table table;
    Values values;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (rng() % 3 == 0) continue;
        m[i][j] = static_cast<std::int64_t>(rng() % 19) - 9;
        present[i][j] = true;
        std::string name = "m" + std::to_string(i) + "_" + std::to_string(j);
        values[name] = static_cast<double>(m[i][j]);
        table.push_back(el("0000", 1, name));
        table.back().row_a = NodeChar('1' + i);
        table.back().col_a = NodeChar('1' + j);
      }
    if (table.empty()) continue;
    std::shuffle(table.begin(), table.end(), rng);
    // The determinant of the rows and columns that have entries, 0 when
    // the two index sets differ.
    std::vector<int> rows, cols;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (present[i][j]) {
          rows.push_back(i);
          cols.push_back(j);
        }
    std::sort(rows.begin(), rows.end());
    std::sort(cols.begin(), cols.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    std::int64_t det = 0;
    if (rows == cols) {
      std::vector<int> perm = cols;
      do {
        std::int64_t term = 1;
        for (std::size_t i = 0; i < rows.size(); ++i) term *= m[rows[i]][perm[i]];
        int inversions = 0;
        for (std::size_t i = 0; i < perm.size(); ++i)
          for (std::size_t j = i + 1; j < perm.size(); ++j) inversions += perm[i] > perm[j];
        det += inversions % 2 ? -term : term;
      } while (std::next_permutation(perm.begin(), perm.end()));
    }
    EXPECT_EQ(table_value(table, node_set_of(table), values), det) << show(table);
  }
}

TEST(ValueOracleTest, NamesAsMergedByParall) {
  Values v{{"a1", 2}, {"a2", 3}, {"a3", 5}, {"a4", 7}, {"a5", 11}};
  EXPECT_EQ(name_value("a1-a2+a3-(a4+a5)", v), 2 - 3 + 5 - 18);
  EXPECT_EQ(name_value("1", v), 1);
  EXPECT_EQ(name_value("a1-(a2-(a3+a4))", v), 2 - (3 - 12));
}

// Matrices as read, arbitrary pairs and tables as circuits give them, and
// what the graph operations leave of them.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> s = [] {
    std::vector<Sample> all = testing::random_samples(2024, 4000);
    for (Sample& c : testing::circuit_samples(2025, 3000)) all.push_back(std::move(c));
    return all;
  }();
  return s;
}

NodeSet without(NodeSet set, NodeChar x) {
  set.erase(std::remove(set.begin(), set.end(), x), set.end());
  return set;
}

bool within(const Table& t, const NodeSet& set) {
  for (NodeChar x : node_set_of(t))
    if (std::find(set.begin(), set.end(), x) == set.end()) return false;
  return true;
}

NodeSet sorted(NodeSet s) {
  std::sort(s.begin(), s.end());
  return s;
}

NodeSet graph_nodes(const Table& t, bool row) {
  NodeSet s;
  for (const Element& e : t) {
    s.push_back(row ? e.row_a : e.col_a);
    s.push_back(row ? e.row_b : e.col_b);
  }
  s = sorted(s);
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

// A forced element that is a loop in either graph lies in no tree, so such a
// table has the value 0. The graph operations never meet one: the only loops
// that contractions make come from elements parallel to a forced one, and
// the simplification pass deletes those first.
bool has_forced_loop(const Table& t) {
  for (const Element& e : t)
    if (e.weight < 0 && (e.row_a == e.row_b || e.col_a == e.col_b)) return true;
  return false;
}

double signed_factor(const Contraction& k, const Values& v) {
  double f = name_value(k.name.str(), v);
  return k.negate ? -f : f;
}

TEST(ValuePropertyTest, SimplyKeepsTheValue) {
  SimplifyScratch scratch;
  int zeros = 0, kept = 0;
  for (const Sample& s : samples()) {
    Table t = s.table;
    NodeSet set = node_set_of(t);
    double before = table_value(t, set, s.values);
    if (simply(t, scratch).zero) {
      ++zeros;
      EXPECT_EQ(before, 0) << show(s.table);
      EXPECT_TRUE(t.empty());
      continue;
    }
    ++kept;
    EXPECT_EQ(sorted(node_set_of(t)), sorted(set)) << show(s.table);
    EXPECT_EQ(graph_nodes(t, true), graph_nodes(t, false)) << show(s.table);
    EXPECT_EQ(table_value(t, set, s.values), before) << show(s.table) << " -> " << show(t);
  }
  EXPECT_GT(zeros, 200);
  EXPECT_GT(kept, 1000);
}

TEST(ValuePropertyTest, IdealAndTightenTakeAForcedFactor) {
  int taken = 0;
  for (const Sample& s : samples()) {
    Table t = s.table;
    NodeSet set = node_set_of(t);
    double before = table_value(t, set, s.values);
    if (has_forced_loop(t)) continue;
    const std::optional<Contraction> k = ideal(t);
    if (!k) continue;
    ++taken;
    tighten(k->row_from, k->row_to, k->col_from, k->col_to, t);
    NodeSet rest = without(set, k->row_from);
    ASSERT_TRUE(within(t, rest)) << show(s.table) << " -> " << show(t);
    EXPECT_EQ(before, signed_factor(*k, s.values) * table_value(t, rest, s.values))
        << show(s.table) << " -> " << show(t);
  }
  EXPECT_GT(taken, 1000);
}

// Tables as the expansion hands them to the node reductions: past the
// simplification pass without the zero result.
std::vector<Sample> simplified_samples() {
  std::vector<Sample> out;
  SimplifyScratch scratch;
  for (Sample s : samples()) {
    const bool zero = simply(s.table, scratch).zero;
    if (!zero && !s.table.empty() && !has_forced_loop(s.table)) out.push_back(s);
  }
  return out;
}

using Reduction = std::optional<Contraction> (*)(Table&);

// For `maxsou` and `nodred`, node X disappears; for `degener`, the node that the
// merge of unite_a with unite_b replaces.
int check_reduction(Reduction op) {
  int fired = 0;
  for (const Sample& s : simplified_samples()) {
    Table t = s.table;
    NodeSet set = node_set_of(t);
    double before = table_value(t, set, s.values);
    const std::optional<Contraction> k = op(t);
    if (!k) continue;
    ++fired;
    NodeChar gone;
    if (k->unite_a != kNoMerge) {
      gone = k->unite_a == kDatum ? k->unite_b : k->unite_a;
      uniact(k->unite_a, k->unite_b, t);
    } else {
      NodeSet left = node_set_of(t);
      auto it = std::find_if(set.begin(), set.end(), [&](NodeChar x) {
        return std::find(left.begin(), left.end(), x) == left.end();
      });
      if (it == set.end()) {
        ADD_FAILURE() << "no node disappeared: " << show(s.table);
        continue;
      }
      gone = *it;
    }
    NodeSet rest = without(set, gone);
    if (!within(t, rest)) {
      ADD_FAILURE() << "node kept: " << show(s.table) << " -> " << show(t);
      continue;
    }
    EXPECT_EQ(before, signed_factor(*k, s.values) * table_value(t, rest, s.values))
        << show(s.table) << " -> " << show(t);
  }
  return fired;
}

TEST(ValuePropertyTest, MaxsouTakesAFactor) { EXPECT_GT(check_reduction(maxsou), 200); }
TEST(ValuePropertyTest, DegenerTakesAFactor) { EXPECT_GT(check_reduction(degener), 200); }
TEST(ValuePropertyTest, NodredTakesAFactor) { EXPECT_GT(check_reduction(nodred), 200); }

}  // namespace
}  // namespace sym
