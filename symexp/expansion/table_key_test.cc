// The key of the shared mode against the brute-force value of a table:
// tables that share a key have values equal up to the sign the keys give;
// a sub-table reached on different paths, its nodes named differently,
// gets one key.
#include "symexp/expansion/table_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "symexp/graph/element_table.h"
#include "symexp/graph/node_reduction.h"
#include "symexp/graph/simplify.h"
#include "symexp/testing/oracle.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::Sample;
using testing::show;
using testing::table_value;
using testing::Values;

// The table with its row-graph nodes renamed by `rows` and its column-graph
// nodes by `cols` (maps of the table's nodes).
Table renamed(const Table& t, const std::map<NodeChar, NodeChar>& rows,
              const std::map<NodeChar, NodeChar>& cols) {
  Table out = t;
  for (Element& e : out) {
    e.row_a = rows.at(e.row_a);
    e.row_b = rows.at(e.row_b);
    e.col_a = cols.at(e.col_a);
    e.col_b = cols.at(e.col_b);
  }
  return out;
}

// Random renamings of the table's nodes onto one set of nodes among 0 to 9.
std::pair<std::map<NodeChar, NodeChar>, std::map<NodeChar, NodeChar>> shuffled(const Table& t,
                                                                               std::mt19937& rng) {
  std::vector<NodeChar> names;
  for (int i = 0; i < 10; ++i) names.push_back(static_cast<NodeChar>('0' + i));
  std::shuffle(names.begin(), names.end(), rng);
  const NodeList list = nodes(t);
  names.resize(static_cast<std::size_t>(list.size()));
  std::pair<std::map<NodeChar, NodeChar>, std::map<NodeChar, NodeChar>> m;
  for (NodeChar x : list) m.first[x] = names[m.first.size()];
  std::shuffle(names.begin(), names.end(), rng);
  for (NodeChar x : list) m.second[x] = names[m.second.size()];
  return m;
}

// The random tables of the tests, and as many as circuits give them, after
// a pass of `simply`, and only those it leaves with elements: both graphs
// then have one node set.
std::vector<Sample> simplified_samples(unsigned seed, int count) {
  std::vector<Sample> out;
  SimplifyScratch scratch;
  for (auto* make : {testing::random_samples, testing::circuit_samples})
    for (Sample& s : make(seed, count)) {
      if (simply(s.table, scratch).zero || s.table.empty()) continue;
      out.push_back(std::move(s));
    }
  return out;
}

double signed_value(const Table& t, bool negative, const Values& v) {
  return (negative ? -1 : 1) * table_value(t, v);
}

TEST(TableKeyTest, RenamedNodesKeepTheKeyAndGiveTheSign) {
  std::mt19937 rng(11);
  int odd = 0;
  for (const Sample& s : simplified_samples(3, 1500)) {
    const KeyedTable k = table_key(s.table, Context::kOther, KeyForm::kCanonical);
    const double value = signed_value(s.table, k.negative, s.values);
    // Both graphs alike, and each graph by its own renaming.
    const auto [rows, cols] = shuffled(s.table, rng);
    for (const Table& t : {renamed(s.table, rows, rows), renamed(s.table, rows, cols)}) {
      const KeyedTable r = table_key(t, Context::kOther, KeyForm::kCanonical);
      ASSERT_EQ(r.key, k.key) << show(s.table) << " / " << show(t);
      ASSERT_EQ(signed_value(t, r.negative, s.values), value) << show(s.table) << " / " << show(t);
      odd += r.negative != k.negative;
    }
  }
  EXPECT_GT(odd, 100);  // the sign was put to the test
}

// Every change of a table that can change its value, and some that cannot;
// whenever two of the tables share a key, their values agree as the keys
// say.
TEST(TableKeyTest, TablesOfDifferentValueNeverShareAKey) {
  std::mt19937 rng(12);
  struct Seen {
    double value;
    std::string table;
  };
  // Per sample: the names of two samples stand for other numbers.
  std::map<std::pair<std::uint64_t, std::uint64_t>, Seen> seen;
  int shared = 0, changed = 0;
  auto check = [&](const Table& t, const Values& v) {
    const KeyedTable k = table_key(t, Context::kOther, KeyForm::kCanonical);
    const double value = signed_value(t, k.negative, v);
    auto [it, fresh] = seen.try_emplace({k.key.lo, k.key.hi}, Seen{value, show(t)});
    if (fresh) return;
    ++shared;
    EXPECT_EQ(it->second.value, value) << it->second.table << " / " << show(t);
  };
  SimplifyScratch scratch;
  for (const Sample& s : simplified_samples(4, 1500)) {
    seen.clear();
    check(s.table, s.values);
    for (int round = 0; round < 12; ++round) {
      Table t = s.table;
      Element& e = t[rng() % t.size()];
      switch (rng() % 5) {
        case 0:  // forced or not
          e.weight = static_cast<std::int16_t>(-e.weight);
          break;
        case 1:  // an edge turned round
          std::swap(e.col_a, e.col_b);
          break;
        case 2:  // another name
          e.name = t[rng() % t.size()].name;
          break;
        case 3:  // an end moved to another node of the table
          e.row_b = nodes(t)[static_cast<int>(rng() % nodes(t).size())];
          break;
        default:  // the elements in another order
          std::shuffle(t.begin(), t.end(), rng);
          break;
      }
      // Only tables whose two graphs share their node set are keyed.
      if (simply(t, scratch).zero || t.empty()) continue;
      ++changed;
      check(t, s.values);
    }
  }
  EXPECT_GT(shared, 100);
  EXPECT_GT(changed, 1000);
}

// The 4 x 4 matrix of entries m<i><j>, as read.
Table matrix4(Values& v) {
  Table t;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      const std::string name = "m" + std::to_string(i) + std::to_string(j);
      v[name] = (i * 7 + j * 3) % 11 - 5 + (i == j ? 20 : 0);
      t.push_back(el("0000", 1, name));
      t.back().row_a = static_cast<NodeChar>('0' + i);
      t.back().col_a = static_cast<NodeChar>('0' + j);
    }
  return t;
}

// Takes the named element as the first branch of a pivot on it does: it is
// forced, and the node reductions take it out with whatever they take
// with it, each followed by the pass.
void take(Table& t, const std::string& name, SimplifyScratch& scratch) {
  const auto at =
      std::find_if(t.begin(), t.end(), [&](const Element& e) { return e.name.view() == name; });
  ASSERT_NE(at, t.end());
  at->weight = -1;
  ASSERT_FALSE(simply(t, scratch).zero);
  for (;;) {
    std::optional<Contraction> k = maxsou(t);
    if (!k) k = degener(t);
    if (!k) k = nodred(t);
    if (!k) break;
    if (k->unite_a != kNoMerge) uniact(k->unite_a, k->unite_b, t);
    ASSERT_FALSE(simply(t, scratch).zero);
  }
}

// Rows 1 and 2 and columns 1 and 2 taken by m11, m22 or by m12, m21: the
// same minor, its nodes named differently by the reductions.
TEST(TableKeyTest, TwoPathsToOneMinorGiveOneKey) {
  Values v;
  SimplifyScratch scratch;
  Table a = matrix4(v), b = matrix4(v);
  take(a, "m11", scratch);
  take(a, "m22", scratch);
  take(b, "m12", scratch);
  take(b, "m21", scratch);
  ASSERT_NE(show(a), show(b));
  const KeyedTable ka = table_key(a, Context::kOther, KeyForm::kCanonical);
  const KeyedTable kb = table_key(b, Context::kOther, KeyForm::kCanonical);
  EXPECT_EQ(ka.key, kb.key);
  EXPECT_EQ(signed_value(a, ka.negative, v), signed_value(b, kb.negative, v));
  // The exact key tells the two apart, and so does the context.
  EXPECT_NE(table_key(a, Context::kOther, KeyForm::kExact).key,
            table_key(b, Context::kOther, KeyForm::kExact).key);
  EXPECT_NE(table_key(a, Context::kBracket, KeyForm::kCanonical).key, ka.key);
  EXPECT_NE(table_key(a, Context::kStart, KeyForm::kCanonical).key, ka.key);
}

TEST(TableKeyTest, ContextOfTheTextBefore) {
  EXPECT_EQ(context_after('\0'), Context::kStart);
  EXPECT_EQ(context_after('('), Context::kBracket);
  EXPECT_EQ(context_after('+'), Context::kOther);
  EXPECT_EQ(context_after('*'), Context::kOther);
}

}  // namespace
}  // namespace sym
