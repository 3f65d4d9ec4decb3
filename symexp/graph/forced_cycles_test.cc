#include "symexp/graph/forced_cycles.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "symexp/graph/element_table.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

// triangl and redu as the plain scans over element pairs: for every forced
// A (and B), every other element closing a cycle with them is deleted in
// index order, and a forced one ends the scan with the zero result.
bool scan_closing(Table& t, bool row, std::size_t& a, std::size_t* b, NodeChar x, NodeChar y) {
  for (std::size_t c = 0; c < t.size();) {
    const NodeChar p = row ? t[c].row_a : t[c].col_a, q = row ? t[c].row_b : t[c].col_b;
    if (c == a || (b && c == *b) || !((p == x && q == y) || (p == y && q == x))) {
      ++c;
      continue;
    }
    if (t[c].weight < 0) return true;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(c));
    if (a > c) --a;
    if (b && *b > c) --*b;
  }
  return false;
}

int scanning_close(Table& t, bool triangles) {
  bool forced = false;
  for (const Element& e : t) forced = forced || e.weight < 0;
  if (!forced) return 0;
  const int before = node(t);
  for (bool row : {true, false}) {
    auto pair = [&](std::size_t i) {
      return row ? std::pair{t[i].row_a, t[i].row_b} : std::pair{t[i].col_a, t[i].col_b};
    };
    for (std::size_t a = 0; a < t.size(); ++a) {
      if (t[a].weight > 0) continue;
      if (!triangles) {
        if (scan_closing(t, row, a, nullptr, pair(a).first, pair(a).second)) return 1;
        continue;
      }
      for (std::size_t b = 0; b < t.size(); ++b) {
        if (b == a || t[b].weight > 0) continue;
        auto [a1, a2] = pair(a);
        auto [b1, b2] = pair(b);
        NodeChar x, y;
        if (b1 == a1) x = b2, y = a2;
        else if (b1 == a2) x = b2, y = a1;
        else if (b2 == a1) x = b1, y = a2;
        else if (b2 == a2) x = b1, y = a1;
        else continue;
        if (scan_closing(t, row, a, &b, x, y)) return 1;
      }
    }
  }
  return node(t) != before ? 1 : 0;
}

// Tables on four nodes, half of their elements forced, loops and parallels
// among them.
TEST(ForcedCycleTest, AsThePlainScansOverPairs) {
  std::mt19937 rng(13);
  int zeros = 0, deleted = 0;
  for (int round = 0; round < 4000; ++round) {
    Table t;
    for (int n = static_cast<int>(rng() % 10); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + rng() % 4);
      t.push_back(el(edges.c_str(), rng() % 2 ? -1 : 1, "a" + std::to_string(t.size())));
    }
    for (bool triangles : {true, false}) {
      Table want = t, got = t;
      const int want_zero = scanning_close(want, triangles);
      std::int16_t zero = 7;
      (triangles ? triangl : redu)(got, zero);
      ASSERT_EQ(zero, want_zero) << show(t) << (triangles ? " triangl" : " redu");
      if (!want_zero) {
        ASSERT_EQ(show(got), show(want)) << show(t) << (triangles ? " triangl" : " redu");
        deleted += got.size() < t.size();
      }
      zeros += want_zero;
    }
  }
  EXPECT_GT(zeros, 500);
  EXPECT_GT(deleted, 500);
}

// The single sweep of simply against triangl followed by redu.
TEST(ForcedCycleTest, OneSweepAsTrianglThenRedu) {
  std::mt19937 rng(29);
  int zeros = 0, deleted = 0, large_deleted = 0;
  for (int round = 0; round < 4000; ++round) {
    // Every fourth table is large, with many forced elements on many nodes.
    const bool large = round % 4 == 0;
    Table t;
    for (int n = static_cast<int>(large ? 17 + rng() % 30 : rng() % 12); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i)
        edges += static_cast<char>('0' + rng() % (large ? 40 : 5));
      const bool forced = large ? rng() % 4 != 0 : rng() % 3 == 0;
      t.push_back(el(edges.c_str(), forced ? -1 : 1, "a" + std::to_string(t.size())));
    }
    Table want = t, got = t;
    std::int16_t want_zero = 0, zero = 7;
    triangl(want, want_zero);
    if (!want_zero) redu(want, want_zero);
    close_forced(got, zero);
    ASSERT_EQ(zero, want_zero) << show(t);
    if (!zero) {
      ASSERT_EQ(show(got), show(want)) << show(t);
      deleted += got.size() < t.size();
      large_deleted += large && got.size() < t.size();
    }
    zeros += zero;
  }
  EXPECT_GT(zeros, 500);
  EXPECT_GT(deleted, 500);
  EXPECT_GT(large_deleted, 50);
}

// Runs one of triangl and redu; zero starts at 7 to see that it is set.
std::string run(void (*op)(Table&, std::int16_t&), Table t, int& zero) {
  std::int16_t z = 7;
  op(t, z);
  zero = z;
  return show(t);
}

TEST(ForcedCycleTest, TrianglAndRedu) {
  struct Case {
    void (*op)(Table&, std::int16_t&);
    Table table;
    const char* want;
    int zero;
  } cases[] = {
      // Forced row pairs (1,2) and (2,3) close with (3,1) and (1,3).
      {triangl,
       {el("1210", -1, "a"), el("3123", 1, "c"), el("2320", -1, "b"), el("1301", 1, "d")},
       "1210/-1/a 2320/-1/b", 0},
      {triangl, {el("1210", -1, "a"), el("2320", -1, "b"), el("3130", -1, "c")},
       "1210/-1/a 2320/-1/b 3130/-1/c", 1},
      // The same in the column graph.
      {triangl, {el("1012", -1, "a"), el("2032", -1, "b"), el("3031", 1, "c"), el("3003")},
       "1012/-1/a 2032/-1/b 3003/1/e", 0},
      // Deleting the only edge of node 4 leaves no common tree.
      {triangl, {el("1210", -1, "a"), el("2320", -1, "b"), el("1340", 1, "c")},
       "1210/-1/a 2320/-1/b", 1},
      {triangl, {el("1210"), el("2320"), el("1340")},
       "1210/1/e 2320/1/e 1340/1/e", 0},
      // Parallel to a forced element in either graph, either orientation.
      {redu, {el("2020", 1, "a"), el("1020", -1, "b"), el("0110", 1, "c"), el("1221")},
       "1020/-1/b 1221/1/e", 0},
      {redu, {el("1020", -1, "a"), el("0130", -1, "b")},
       "1020/-1/a 0130/-1/b", 1},
      {redu, {el("1020", -1, "a"), el("3002", -1, "b"), el("3003", 1, "c")},
       "1020/-1/a 3002/-1/b", 1},
      {redu, {el("1020", -1, "a"), el("1040", 1, "b")}, "1020/-1/a", 1},
      {redu, {}, "", 0},
  };
  for (const Case& c : cases) {
    int zero = 0;
    EXPECT_EQ(run(c.op, c.table, zero), c.want) << show(c.table);
    EXPECT_EQ(zero, c.zero) << show(c.table);
  }
}

}  // namespace
}  // namespace sym
