#include "symexp/graph/simplify.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>

#include "platform/big_stack.h"
#include "symexp/graph/element_table.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

TEST(ParallTest, MergesLaterParallelsIntoTheFirst) {
  struct Case {
    Table table;
    const char* want;
  } cases[] = {
      {{el("1020", 1, "a1"), el("1020", 1, "a2")}, "1020/2/a1+a2"},
      {{el("1020", 1, "a1"), el("0102", 1, "a2")}, "1020/2/a1+a2"},
      {{el("1020", 1, "a1"), el("1002", 1, "a2")}, "1020/2/a1-a2"},
      {{el("1020", 1, "a1"), el("0120", 1, "a2")}, "1020/2/a1-a2"},
      {{el("1010", 1, "a1"), el("1001", 1, "a2"), el("0101", 1, "a3"), el("0110", 2, "a4+a5")},
       "1010/5/a1-a2+a3-(a4+a5)"},
      // Same orientation adds a sum without brackets.
      {{el("1010", 1, "a1"), el("1010", 2, "a4+a5")}, "1010/3/a1+a4+a5"},
      // Not parallel in both graphs: nothing merges.
      {{el("1020", 1, "a1"), el("1030", 1, "a2"), el("1002", 1, "a3")}, "1020/2/a1-a3 1030/1/a2"},
      // Forced elements are neither merged nor merged into.
      {{el("1020", -1, "a1"), el("1020", 1, "a2"), el("1020", -1, "a3"), el("1020", 1, "a4")},
       "1020/-1/a1 1020/2/a2+a4 1020/-1/a3"},
      // With a loop both orientations hold; the opposite one counts.
      {{el("1110", 1, "a1"), el("1101", 1, "a2")}, "1110/2/a1-a2"},
  };
  SimplifyScratch scratch;
  for (Case& c : cases) {
    parall(c.table, scratch);
    EXPECT_EQ(show(c.table), c.want);
  }
}

// `parall` as the plain double scan: every later parallel non-forced element
// merged into the first, in index order.
void scanning_parall(Table& t) {
  auto same = [](NodeChar a, NodeChar b, NodeChar c, NodeChar d) { return a == c && b == d; };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].weight < 0) continue;
    for (std::size_t j = i + 1; j < t.size();) {
      Element& a = t[i];
      const Element& b = t[j];
      const bool rs = same(b.row_a, b.row_b, a.row_a, a.row_b);
      const bool rr = same(b.row_a, b.row_b, a.row_b, a.row_a);
      const bool cs = same(b.col_a, b.col_b, a.col_a, a.col_b);
      const bool cr = same(b.col_a, b.col_b, a.col_b, a.col_a);
      if (b.weight < 0 || !((rs && cs) || (rr && cr) || (rs && cr) || (rr && cs))) {
        ++j;
        continue;
      }
      if ((rs && cr) || (rr && cs))
        a.name += b.weight == 1 ? "-" + b.name : "-(" + b.name + ")";
      else
        a.name += "+" + b.name;
      a.weight = static_cast<std::int16_t>(a.weight + b.weight);
      t.erase(t.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
}

// Tables on three nodes with many parallel and reversed elements, some
// forced, some loops, names of one and of several terms; every fourth one
// larger, on twelve nodes, where parallels are rare.
TEST(ParallTest, MergesAsThePlainDoubleScan) {
  std::mt19937 rng(5);
  SimplifyScratch scratch;
  for (int round = 0; round < 3000; ++round) {
    const bool large = round % 4 == 0;
    Table t;
    for (int n = static_cast<int>(large ? 17 + rng() % 44 : rng() % 12); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + rng() % (large ? 12 : 3));
      const int weight = rng() % 4 == 0 ? -1 : 1 + static_cast<int>(rng() % 3);
      t.push_back(el(edges.c_str(), weight, "a" + std::to_string(t.size())));
    }
    Table want = t;
    scanning_parall(want);
    parall(t, scratch);
    ASSERT_EQ(show(t), show(want)) << "round " << round;
  }
}

// The definitions of a table without a common spanning tree that `simply`
// must recognise, read node by node: some node lies in one graph only, or
// the union of both graphs falls into two parts or more.
bool one_sided_node(const Table& t) {
  for (NodeChar x : nodes(t)) {
    bool row = false, col = false;
    for (const Element& e : t) {
      row = row || e.row_a == x || e.row_b == x;
      col = col || e.col_a == x || e.col_b == x;
    }
    if (row != col) return true;
  }
  return false;
}

bool in_parts(const Table& t) {
  if (t.empty()) return false;
  std::string reached(1, static_cast<char>(t[0].row_a));
  for (bool grew = true; grew;) {
    grew = false;
    for (const Element& e : t)
      for (auto [a, b] : {std::pair{e.row_a, e.row_b}, std::pair{e.col_a, e.col_b}}) {
        const bool has_a = reached.find(static_cast<char>(a)) != std::string::npos;
        const bool has_b = reached.find(static_cast<char>(b)) != std::string::npos;
        if (has_a == has_b) continue;
        reached += static_cast<char>(has_a ? b : a);
        grew = true;
      }
  }
  return static_cast<int>(reached.size()) != node(t);
}

TEST(SimplyTest, ZeroOnAOneSidedNodeOrTwoParts) {
  std::mt19937 rng(17);
  SimplifyScratch scratch;
  int one_sided = 0, parts = 0;
  for (int round = 0; round < 3000; ++round) {
    Table t;
    // Every other table in two blocks of nodes, 0-2 and 3-5, so that many
    // fall apart.
    const bool blocks = round % 2 == 1;
    for (int n = static_cast<int>(rng() % 8); n > 0; --n) {
      std::string edges;
      const int base = blocks ? 3 * static_cast<int>(rng() % 2) : 0;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + base + rng() % (blocks ? 3 : 6));
      t.push_back(el(edges));
    }
    const bool a = one_sided_node(t), b = in_parts(t);
    one_sided += a;
    parts += b && !a;
    Table work = t;
    if (a || b) {
      ASSERT_TRUE(simply(work, scratch).zero) << show(t);
    }
  }
  EXPECT_GT(one_sided, 1000);
  EXPECT_GT(parts, 50);
}

TEST(SimplyTest, LongTableOnASmallStack) {
  // Five thousand parallels and a part of their own: nothing in the pass
  // may take a call per element.
  Table t{el("1212")};
  t.insert(t.end(), 5000, el("2323"));
  SimplifyScratch scratch;
  auto zero_on_small_stack = [&](Table table) {
    return platform::run_with_stack(std::size_t{128} * 1024,
                                    [&] { return int(simply(table, scratch).zero); });
  };
  EXPECT_EQ(zero_on_small_stack(t), 0);
  t.push_back(el("4545"));
  EXPECT_EQ(zero_on_small_stack(t), 1);
}

TEST(SimplyTest, Cases) {
  struct Case {
    Table table;
    const char* want;  // the table after the pass, empty on zero
    int zero;
  } cases[] = {
      {{}, "", 0},
      // A 2x2 matrix without its entry in row 1, column 1.
      {{el("1020", 1, "a12"), el("2010", 1, "a21"), el("2020", 1, "a22")},
       "1020/-1/a12 2010/-1/a21",
       0},
      // Parallels merge before anything is forced.
      {{el("1010", 1, "a"), el("1010", 1, "b")}, "1010/2/a+b", 0},
      {{el("1310", 1, "a"), el("3010", 1, "b")}, "", 1},    // 3: rows only
      {{el("1010", 1, "a"), el("2323", 1, "b")}, "", 1},    // two parts
      {{el("1020", -1, "a"), el("1002", -1, "b")}, "", 1},  // forced parallels
      {{el("1010", 1, "a"), el("1020", 1, "b"), el("2010", 1, "c"), el("2020", 1, "d")},
       "1010/1/a 1020/1/b 2010/1/c 2020/1/d",
       0},
  };
  SimplifyScratch scratch;
  for (const Case& c : cases) {
    Table t = c.table;
    EXPECT_EQ(simply(t, scratch).zero, c.zero != 0) << show(c.table);
    EXPECT_EQ(show(t), c.want) << show(c.table);
  }
}

// A table reported settled is left as it is by the next pass; the
// expansion relies on that to skip it.
TEST(SimplyTest, SettledTableIsAFixedPoint) {
  int settled_count = 0, unsettled = 0;
  SimplifyScratch scratch;
  for (const testing::Sample& s : testing::random_samples(41, 3000)) {
    Table t = s.table;
    const Simplified r = simply(t, scratch);
    if (!r.zero) {
      EXPECT_EQ(r.nodes, node(t));
    }
    if (r.zero) {
      EXPECT_FALSE(r.settled);
      continue;
    }
    if (!r.settled) {
      ++unsettled;
      continue;
    }
    ++settled_count;
    Table again = t;
    ASSERT_FALSE(simply(again, scratch).zero) << show(t);
    ASSERT_EQ(show(again), show(t));
  }
  EXPECT_GT(settled_count, 500);
  EXPECT_GT(unsettled, 20);
}

}  // namespace
}  // namespace sym
