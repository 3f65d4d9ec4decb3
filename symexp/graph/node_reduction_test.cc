#include "symexp/graph/node_reduction.h"

#include <gtest/gtest.h>

#include "symexp/graph/test_tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

using Reduction = std::int16_t (*)(Table&, Contraction&);

struct Case {
  Reduction op;
  Table table;
  const char* want;  // the table after a reduction, or "none"
  const char* name;  // of the taken element
  int weight, negate;
  const char* unite;  // unite_a, unite_b
};

// A record that shows whether a reduction touched it.
Contraction untouched() {
  Contraction k;
  k.unite_a = k.unite_b = '#';
  k.name = "#";
  k.weight = 99;
  k.negate = 9;
  return k;
}

void check(const Case& c) {
  Table t = c.table;
  Contraction k = untouched();
  std::int16_t took = c.op(t, k);
  if (std::string(c.want) == "none") {
    EXPECT_EQ(took, 0);
    EXPECT_EQ(show(t), show(c.table));
    EXPECT_EQ(k.name, "#");
    EXPECT_EQ(k.unite_a, '#');
    EXPECT_EQ(k.negate, 9);
    return;
  }
  ASSERT_EQ(took, 1);
  EXPECT_EQ(show(t), c.want);
  EXPECT_EQ(k.name, c.name);
  EXPECT_EQ(k.weight, c.weight);
  EXPECT_EQ(k.negate, c.negate);
  EXPECT_EQ(std::string({char(k.unite_a), char(k.unite_b)}), c.unite);
}

TEST(MaxsouTest, Cases) {
  const Case cases[] = {
      // Node 5: the row edge of r and the column edge of c, both _a ends.
      {maxsou, {el("5120", 1, "r"), el("3054", 1, "c")}, "3020/-1/c", "r", -1, 1, " #"},
      {maxsou, {el("5120", -2, "r"), el("3054", -1, "c")}, "3020/-1/c", "r", -2, 1, " #"},
      // Different ends: no sign change.
      {maxsou, {el("1520", 1, "r"), el("3054", 1, "c")}, "3020/-1/c", "r", -1, 0, " #"},
      // Node 5 belongs to a alone and is skipped; node 3 qualifies.
      {maxsou, {el("5152", 1, "a"), el("3010", 1, "b"), el("1030", 1, "c")},
       "5152/1/a 1010/-1/c", "b", -1, 1, " #"},
      // Two row edges at 5, and no other node qualifies.
      {maxsou, {el("5120"), el("3154"), el("5343")}, "none", "", 0, 0, ""},
      // A row loop at 5 is two row edges there; node 0 qualifies instead.
      {maxsou, {el("5520", 1, "r"), el("3054", 1, "c")}, "5554/-1/r", "c", -1, 1, " #"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.table));
    check(c);
  }
}

TEST(DegenerTest, Cases) {
  const Case cases[] = {
      {degener, {el("1230", -1, "i"), el("4012", -1, "j")}, "4003/-1/j", "i", -1, 0, "12"},
      {degener, {el("4012", -1, "i"), el("1240", -1, "j")}, "1221/-1/j", "i", -1, 0, "40"},
      // Opposite orientation: j takes i's column edge as it is.
      {degener, {el("1230", -1, "i"), el("4021", -2, "j")}, "4030/-2/j", "i", -1, 0, "12"},
      // Its own partner.
      {degener, {el("1221", -1, "x")}, "", "x", -1, 1, "12"},
      {degener, {el("3030", 1, "a"), el("1212", -1, "x"), el("3412", -1, "y")},
       "3030/1/a 3412/-1/y", "x", -1, 0, "12"},
      // The first forced element with a partner; unforced columns do not count.
      {degener,
       {el("9912", 1, "d"), el("5678", -1, "a"), el("1234", -1, "b"), el("3412", -1, "c")},
       "9912/1/d 5678/-1/a 3443/-1/c", "b", -1, 0, "12"},
      {degener, {el("1212", 1, "a"), el("3412", -1, "b")}, "none", "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.table));
    check(c);
  }
}

TEST(NodredTest, Cases) {
  const Case cases[] = {
      {nodred, {el("1212"), el("2323")}, "none", "", 0, 0, ""},
      // Node 5 is the _a end of both; the third element is not forced.
      {nodred, {el("5120", -1, "r"), el("3054", -1, "c"), el("5253", 1, "t")},
       "3002/-1/c 1243/1/t", "r", -1, 0, " #"},
      // One element on node 5 in both graphs, at different ends.
      {nodred, {el("3552", -1, "x"), el("5035", 1, "p"), el("1505", 1, "q")},
       "3032/1/p 1302/1/q", "x", -1, 1, " #"},
      // Of two forced row edges at node 1, the last one is taken.
      {nodred, {el("1020", -1, "a"), el("1302", -1, "b"), el("2310", -1, "c")},
       "3020/-1/a 2320/-1/c", "b", -1, 0, " #"},
      // Forced elements in both graphs, but never at one node.
      {nodred, {el("1234", -1, "a"), el("5678", -1, "b")}, "none", "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.table));
    check(c);
  }
}

}  // namespace
}  // namespace sym
