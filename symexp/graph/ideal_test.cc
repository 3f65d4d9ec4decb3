#include "symexp/graph/ideal.h"

#include <gtest/gtest.h>

#include <optional>

#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

std::string merges(const Contraction& k) {
  return {char(k.row_from), char(k.row_to), char(k.col_from), char(k.col_to), char('0' + k.negate)};
}

TEST(IdealTest, MergesAndSignByWhereTheEdgesMeet) {
  struct Case {
    const char* edges;
    const char* want;  // row_from row_to col_from col_to negate
  } cases[] = {
      {"2030", "02030"},  // an ideal entry off the diagonal
      {"2020", "20200"},  // on the diagonal
      {"1231", "12131"}, {"1223", "21231"},
      {"1234", "12430"}, {"1212", "12120"},  // ra = ca comes before rb = cb
  };
  for (const Case& c : cases) {
    Table t{el(c.edges, -3, "x")};
    const std::optional<Contraction> k = ideal(t);
    ASSERT_TRUE(k);
    EXPECT_EQ(merges(*k), c.want) << c.edges;
    EXPECT_EQ(k->name, "x");
    EXPECT_EQ(k->weight, -3);
    EXPECT_TRUE(t.empty());
  }
}

TEST(IdealTest, TakesTheLastForcedElement) {
  Table t{el("1010", 1, "a"), el("2020", -1, "b"), el("3030", 1, "c"),
          el("4040", 1, "d"), el("5050", -2, "e"), el("6060", 1, "f")};
  const std::optional<Contraction> k = ideal(t);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->name, "e");
  EXPECT_EQ(k->weight, -2);
  EXPECT_EQ(show(t), "1010/1/a 2020/-1/b 3030/1/c 4040/1/d 6060/1/f");
}

TEST(IdealTest, NoForcedElementChangesNothing) {
  Table t{el("1010", 1, "a"), el("2020", 2, "b")};
  EXPECT_FALSE(ideal(t));
  EXPECT_EQ(show(t), "1010/1/a 2020/2/b");
}

TEST(TightenTest, ContractsBothEdges) {
  struct Case {
    const char* taken;
    Table rest;
    const char* want;
  } cases[] = {
      // Node 0 merges into 2 in the row graph and into 3 in the column graph.
      {"2030", {el("1020"), el("3004"), el("0303")}, "1223/1/e 3234/1/e 2333/1/e"},
      {"2020", {el("2112"), el("1020")}, "0110/1/e 1000/1/e"},
      // Row 1 into 2, column 4 into 3, then the column graph's 1 becomes 4.
      {"1234", {el("1314"), el("4121"), el("2050")}, "2343/1/e 4224/1/e 2050/1/e"},
  };
  for (Case& c : cases) {
    Table t = c.rest;
    t.push_back(el(c.taken, -1, "x"));
    const std::optional<Contraction> k = ideal(t);
    ASSERT_TRUE(k);
    tighten(k->row_from, k->row_to, k->col_from, k->col_to, t);
    EXPECT_EQ(show(t), c.want) << c.taken;
  }
}

TEST(NoidealTest, PivotOnTheNodeOfLeastRowDegree) {
  struct Case {
    Table table;
    int pos;
  } cases[] = {
      // Node list 1 0 2 3 with degrees 2, -, 1, 1: node 2 wins the tie.
      {{el("1010"), el("1020"), el("2010"), el("3020")}, 2},
      // Node 0 has the least degree but is never chosen.
      {{el("1212"), el("1212"), el("2323"), el("2323"), el("1010")}, 2},
      // Forced elements do not count, but the pivot may be one.
      {{el("1010", -1), el("1010", -1), el("1020"), el("2020")}, 0},
      {{}, -1},
  };
  for (const Case& c : cases) {
    const std::optional<std::size_t> pos = noideal(c.table);
    EXPECT_EQ(pos ? static_cast<int>(*pos) : -1, c.pos) << show(c.table);
  }
}

TEST(NoidealTest, DegreeBoundOfOneHundred) {
  Table t(99, el("1010"));
  EXPECT_EQ(noideal(t), std::optional<std::size_t>(0));
  t.push_back(el("1010"));
  EXPECT_EQ(noideal(t), std::nullopt);
}

TEST(NoidealTest, MoreThanOneHundredNodes) {
  // Nodes 1 to 150, each on two row edges but the last one on one.
  Table t;
  for (int n = 1; n <= 150; ++n) {
    Element e = el("0000");
    e.row_a = e.col_a = NodeChar('0' + n);
    t.push_back(e);
    if (n < 150) t.push_back(e);
  }
  EXPECT_EQ(noideal(t), std::optional<std::size_t>(298));
}

}  // namespace
}  // namespace sym
