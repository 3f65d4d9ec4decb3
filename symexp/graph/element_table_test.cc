/*
 * Checks the node lists, node counts, single-element removal and node merges of element tables.
 * Small tables are written as four-character edge strings and results are compared as text, so
 * order, weights and names count as well as content. Random tables are also held against the
 * slower reference forms, which build an edge list first.
 */
#include "symexp/graph/element_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "symexp/testing/reference_forms.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

TEST(NodeListTest, FirstAppearanceOverBothGraphs) {
  struct Case {
    Table table;
    const char* want;
  } cases[] = {
      {{}, ""},
      {{el("3050")}, "305"},
      {{el("3355")}, "35"},
      {{el("1020"), el("2010")}, "102"},
      {{el("1020"), el("1320"), el("4455")}, "102345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(nodes(c.table)), c.want);
    // `node` counts with its own bit mask instead of building the list, so the expected text's
    // length checks it separately.
    EXPECT_EQ(node(c.table), static_cast<int>(std::string(c.want).size()));
  }
}

// `nodes` and `node` read the table as `verstr` reads `copyact`'s edges.
TEST(NodeListTest, AsTheNodesOfTheEdgeList) {
  // The fixed seed gives the same tables on each run.
  std::mt19937 rng(5);
  for (int round = 0; round < 500; ++round) {
    Table t;
    // Sizes run from 0 to 8, so empty tables occur too.
    for (int n = static_cast<int>(rng() % 9); n > 0; --n) {
      std::string edges;
      for (int i = 0; i < 4; ++i) edges += static_cast<char>('0' + rng() % 10);
      t.push_back(el(edges));
    }
    EdgeList edges;
    testing::copyact(t, edges);
    const NodeList want = testing::verstr(edges, edges.size());
    ASSERT_EQ(show(nodes(t)), show(want));
    ASSERT_EQ(node(t), want.size());
  }
}

TEST(EdgeListTest, RowEdgeThenColumnEdgeKeepingTags) {
  Table t{el("1020"), el("3104")};
  // The list starts with one tagged edge: `copyact` must overwrite its ends, keep its tag and grow
  // the list to two edges per element.
  EdgeList edges(1);
  edges[0].tag = 7;
  testing::copyact(t, edges);
  ASSERT_EQ(edges.size(), 4u);
  std::string ends;
  for (const Edge& e : edges) ends += {char(e.end_a), char(e.end_b)};
  EXPECT_EQ(ends, "10203104");
  EXPECT_EQ(edges[0].tag, 7);
  EXPECT_EQ(edges[3].tag, 0);
  // The first n edges only: end_a before end_b.
  EXPECT_EQ(show(testing::verstr(edges, 3)), "1023");
  EXPECT_EQ(show(testing::verstr(edges, 0)), "");
}

TEST(DeletTest, CopiesAllButOne) {
  Table src{el("1020", 1, "a"), el("2010", -1, "b"), el("3030", 2, "c")};
  EXPECT_EQ(show(delet(src, 0)), "2010/-1/b 3030/2/c");
  EXPECT_EQ(show(delet(src, 1)), "1020/1/a 3030/2/c");
  EXPECT_EQ(show(delet(src, 2)), "1020/1/a 2010/-1/b");
  // The copy must hold its own elements, so emptying the source leaves it intact.
  Table copy = delet(src, 1);
  src.clear();
  EXPECT_EQ(show(copy), "1020/1/a 3030/2/c");
}

TEST(RemoveElementTest, LaterElementsMoveDown) {
  Table t{el("1020", 1, "a"), el("2010", 1, "b"), el("3030", 1, "c")};
  remove_element(t, 1);
  EXPECT_EQ(show(t), "1020/1/a 3030/1/c");
}

// Merging 2 into 3 turns "2350" into "3350" and "1032" into "1033", two loops in a row. The scan
// must therefore stay at the same index after a removal, or it would skip the second.
TEST(UniactTest, MergesAndDropsLoops) {
  struct Case {
    char x, y;
    Table table;
    const char* want;
  } cases[] = {
      // The datum keeps its name from either side.
      {'0', '4', {el("4112", 1, "a"), el("1440", 1, "b"), el("2343", 1, "c")}, "0112/1/a 2303/1/c"},
      {'4', '0', {el("4112", 1, "a"), el("1440", 1, "b"), el("2343", 1, "c")}, "0112/1/a 2303/1/c"},
      // 2 disappears: a row loop, a column loop, and a rename.
      {'2', '3', {el("2350", 1, "a"), el("1032", 1, "b"), el("2510", 1, "c")}, "3510/1/c"},
      {'3', '2', {el("2510", 1, "c")}, "2510/1/c"},
      // Loops from before the call go in the same scan.
      {'0', '0', {el("1120", 1, "a"), el("1022", 1, "b"), el("1020", 1, "c")}, "1020/1/c"},
  };
  // Taken by non-const reference because `uniact` edits the table in place.
  for (Case& c : cases) {
    uniact(NodeChar(c.x), NodeChar(c.y), c.table);
    EXPECT_EQ(show(c.table), c.want) << c.x << c.y;
  }
}

}  // namespace
}  // namespace sym
