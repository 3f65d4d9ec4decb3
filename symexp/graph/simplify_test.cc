#include "symexp/graph/simplify.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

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

TEST(OneSidedNodeTest, HangedAndSmplhng) {
  struct Case {
    Table table;
    int hanged;
    std::vector<int> smplhng;  // per element
  } cases[] = {
      {{}, 1, {}},
      {{el("1020"), el("2010")}, 1, {0, 0}},
      {{el("1310")}, 0, {1}},  // 3 is a row node only
      // b alone brings 3 into the row graph, a alone into the column graph;
      // c alone touches 4, in both graphs, which does not count.
      {{el("1030"), el("3010"), el("4040")}, 1, {0, 0, 1}},
      {{el("1010"), el("1010"), el("2020")}, 1, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hanged(c.table), c.hanged) << show(c.table);
    for (std::size_t k = 0; k < c.smplhng.size(); ++k)
      EXPECT_EQ(smplhng(c.table, k), c.smplhng[k]) << show(c.table) << " k=" << k;
  }
}

// `smplhng` and `hanged` against their definition: for every node, whether the
// elements but k touch it in the row graph and in the column graph.
TEST(OneSidedNodeTest, AsTheFlagsPerNode) {
  std::mt19937 rng(17);
  int zeros = 0;
  for (int round = 0; round < 3000; ++round) {
    Table t;
    for (int n = static_cast<int>(rng() % 8); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + rng() % 5);
      t.push_back(el(edges.c_str()));
    }
    for (std::size_t k = 0; k <= t.size(); ++k) {
      int want = 1;
      for (NodeChar x : nodes(t)) {
        bool row = false, col = false;
        for (std::size_t i = 0; i < t.size(); ++i) {
          if (i == k) continue;
          row = row || t[i].row_a == x || t[i].row_b == x;
          col = col || t[i].col_a == x || t[i].col_b == x;
        }
        if (row != col) want = 0;
      }
      ASSERT_EQ(k < t.size() ? smplhng(t, k) : hanged(t), want) << show(t) << " k=" << k;
      zeros += want == 0;
    }
  }
  EXPECT_GT(zeros, 1000);
}

TEST(ConnectTest, UnionOfBothGraphs) {
  struct Case {
    Table table;
    int want;
  } cases[] = {
      {{}, 1},
      {{el("1010")}, 1},
      {{el("1010"), el("2323")}, 0},
      {{el("1012"), el("2323")}, 1},  // joined through the column graph
      {{el("2323"), el("1010"), el("3141")}, 1},
      {{el("1010"), el("2323"), el("1010")}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(connect(c.table), c.want) << show(c.table);
}

// The search as a plain recursion, to compare the marks with.
void recursive_search(EdgeList& edges, NodeChar start, NodeChar target, int& marked) {
  for (Edge& e : edges) {
    if (e.end_a == start) {
      e.end_a = kVisited;
      ++marked;
      if (e.end_b != target) recursive_search(edges, e.end_b, target, marked);
    } else if (e.end_a != kVisited && e.end_b == start) {
      NodeChar from = e.end_a;
      e.end_a = kVisited;
      ++marked;
      if (from != target) recursive_search(edges, from, target, marked);
    }
  }
}

TEST(Bond1fTest, MarksAsTheRecursiveSearch) {
  std::mt19937 rng(11);
  auto any = [&] { return NodeChar('0' + std::uniform_int_distribution<int>(0, 4)(rng)); };
  for (int round = 0; round < 2000; ++round) {
    EdgeList edges(std::uniform_int_distribution<int>(0, 12)(rng));
    for (Edge& e : edges) e = {any(), any(), 0};
    if (round % 3 == 0 && !edges.empty()) edges[0].end_a = kVisited;
    NodeChar start = any(), target = round % 2 ? start : any();
    EdgeList want = edges;
    int want_marked = 3, got_marked = 3;
    recursive_search(want, start, target, want_marked);
    got_marked += bond1f(edges, start, target);
    ASSERT_EQ(got_marked, want_marked);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      ASSERT_EQ(edges[i].end_a, want[i].end_a) << "round " << round << " edge " << i;
      ASSERT_EQ(edges[i].end_b, want[i].end_b);
    }
  }
}

TEST(Bond1fTest, DeepSearchOnASmallStack) {
  // Past the first edge, every edge takes the search one node further, so a
  // recursion would need one call per edge.
  Table t{el("1212")};
  t.insert(t.end(), 5000, el("2323"));
  auto on_small_stack = [&] {
    return platform::run_with_stack(std::size_t{128} * 1024, [&] { return int(connect(t)); });
  };
  EXPECT_EQ(on_small_stack(), 1);
  t.push_back(el("4545"));
  EXPECT_EQ(on_small_stack(), 0);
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
