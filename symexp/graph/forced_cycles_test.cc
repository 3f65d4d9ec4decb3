#include "symexp/graph/forced_cycles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "symexp/graph/element_table.h"
#include "symexp/testing/reference_forms.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

// The single sweep of `simply` against the scans of `triangl` followed by
// `redu`, on tables of four nodes with half of their elements forced, loops
// and parallels among them.
// The zero results and the tables with deletions among those compared.
struct Tally {
  int zeros = 0;
  int deleted = 0;
};

void expect_sweep_as_scans(const Table& t, ClosingScratch& scratch, Tally& tally) {
  Table want = t, got = t;
  const bool want_zero = testing::triangl(want) || testing::redu(want);
  const bool zero = testing::close_forced(got, scratch);
  ASSERT_EQ(zero, want_zero) << show(t);
  if (!zero) {
    ASSERT_EQ(show(got), show(want)) << show(t);
    tally.deleted += got.size() < t.size();
  }
  tally.zeros += zero;
}

TEST(ForcedCycleTest, OneSweepAsTheScansOnFewNodes) {
  std::mt19937 rng(13);
  ClosingScratch scratch;
  Tally tally;
  for (int round = 0; round < 4000; ++round) {
    Table t;
    for (int n = static_cast<int>(rng() % 10); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + rng() % 4);
      t.push_back(el(edges, rng() % 2 ? -1 : 1, "a" + std::to_string(t.size())));
    }
    expect_sweep_as_scans(t, scratch, tally);
  }
  EXPECT_GT(tally.zeros, 500);
  EXPECT_GT(tally.deleted, 500);
}

// The same on small tables with a third of their elements forced and, every
// fourth, on large ones with many forced elements on many nodes.
TEST(ForcedCycleTest, OneSweepAsTrianglThenRedu) {
  std::mt19937 rng(29);
  ClosingScratch scratch;
  Tally tally;
  int large_deleted = 0;
  for (int round = 0; round < 4000; ++round) {
    const bool large = round % 4 == 0;
    Table t;
    for (int n = static_cast<int>(large ? 17 + rng() % 30 : rng() % 12); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + rng() % (large ? 40 : 5));
      const bool forced = large ? rng() % 4 != 0 : rng() % 3 == 0;
      t.push_back(el(edges, forced ? -1 : 1, "a" + std::to_string(t.size())));
    }
    const int deleted = tally.deleted;
    expect_sweep_as_scans(t, scratch, tally);
    large_deleted += large && tally.deleted > deleted;
  }
  EXPECT_GT(tally.zeros, 500);
  EXPECT_GT(tally.deleted, 500);
  EXPECT_GT(large_deleted, 50);
}

// Runs one of `triangl` and `redu`.
std::string run(bool (*op)(Table&), Table t, int& zero) {
  zero = op(t);
  return show(t);
}

// The reference forms on worked cases.
TEST(ForcedCycleTest, TrianglAndRedu) {
  using testing::redu;
  using testing::triangl;
  struct Case {
    bool (*op)(Table&);
    Table table;
    const char* want;
    int zero;
  } cases[] = {
      // Forced row pairs (1,2) and (2,3) close with (3,1) and (1,3).
      {triangl,
       {el("1210", -1, "a"), el("3123", 1, "c"), el("2320", -1, "b"), el("1301", 1, "d")},
       "1210/-1/a 2320/-1/b",
       0},
      {triangl,
       {el("1210", -1, "a"), el("2320", -1, "b"), el("3130", -1, "c")},
       "1210/-1/a 2320/-1/b 3130/-1/c",
       1},
      // The same in the column graph.
      {triangl,
       {el("1012", -1, "a"), el("2032", -1, "b"), el("3031", 1, "c"), el("3003")},
       "1012/-1/a 2032/-1/b 3003/1/e",
       0},
      // Deleting the only edge of node 4 leaves no common tree.
      {triangl,
       {el("1210", -1, "a"), el("2320", -1, "b"), el("1340", 1, "c")},
       "1210/-1/a 2320/-1/b",
       1},
      {triangl, {el("1210"), el("2320"), el("1340")}, "1210/1/e 2320/1/e 1340/1/e", 0},
      // Parallel to a forced element in either graph, either orientation.
      {redu,
       {el("2020", 1, "a"), el("1020", -1, "b"), el("0110", 1, "c"), el("1221")},
       "1020/-1/b 1221/1/e",
       0},
      {redu, {el("1020", -1, "a"), el("0130", -1, "b")}, "1020/-1/a 0130/-1/b", 1},
      {redu,
       {el("1020", -1, "a"), el("3002", -1, "b"), el("3003", 1, "c")},
       "1020/-1/a 3002/-1/b",
       1},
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
