#include "symexp/graph/node_reduction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "symexp/graph/element_table.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

using Reduction = std::optional<Contraction> (*)(Table&);

struct Case {
  Reduction op;
  Table table;
  const char* want;  // the table after a reduction, or "none"
  const char* name;  // of the taken element
  int weight, negate;
  const char* unite;  // unite_a, unite_b
};

void check(const Case& c) {
  Table t = c.table;
  const std::optional<Contraction> k = c.op(t);
  if (std::string(c.want) == "none") {
    EXPECT_FALSE(k);
    EXPECT_EQ(show(t), show(c.table));
    return;
  }
  ASSERT_TRUE(k);
  EXPECT_EQ(show(t), c.want);
  EXPECT_EQ(k->name, c.name);
  EXPECT_EQ(k->weight, c.weight);
  EXPECT_EQ(k->negate, c.negate);
  EXPECT_EQ(std::string({char(k->unite_a), char(k->unite_b)}), c.unite);
}

TEST(MaxsouTest, Cases) {
  const Case cases[] = {
      // Node 5: the row edge of r and the column edge of c, both _a ends.
      {maxsou, {el("5120", 1, "r"), el("3054", 1, "c")}, "3020/-1/c", "r", -1, 1, "  "},
      {maxsou, {el("5120", -2, "r"), el("3054", -1, "c")}, "3020/-1/c", "r", -2, 1, "  "},
      // Different ends: no sign change.
      {maxsou, {el("1520", 1, "r"), el("3054", 1, "c")}, "3020/-1/c", "r", -1, 0, "  "},
      // Node 5 belongs to a alone and is skipped; node 3 qualifies.
      {maxsou,
       {el("5152", 1, "a"), el("3010", 1, "b"), el("1030", 1, "c")},
       "5152/1/a 1010/-1/c",
       "b",
       -1,
       1,
       "  "},
      // Two row edges at 5, and no other node qualifies.
      {maxsou, {el("5120"), el("3154"), el("5343")}, "none", "", 0, 0, ""},
      // A row loop at 5 is two row edges there; node 0 qualifies instead.
      {maxsou, {el("5520", 1, "r"), el("3054", 1, "c")}, "5554/-1/r", "c", -1, 1, "  "},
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
      {degener,
       {el("3030", 1, "a"), el("1212", -1, "x"), el("3412", -1, "y")},
       "3030/1/a 3412/-1/y",
       "x",
       -1,
       0,
       "12"},
      // The first forced element with a partner; unforced columns do not count.
      {degener,
       {el("9912", 1, "d"), el("5678", -1, "a"), el("1234", -1, "b"), el("3412", -1, "c")},
       "9912/1/d 5678/-1/a 3443/-1/c",
       "b",
       -1,
       0,
       "12"},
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
      {nodred,
       {el("5120", -1, "r"), el("3054", -1, "c"), el("5253", 1, "t")},
       "3002/-1/c 1243/1/t",
       "r",
       -1,
       0,
       "  "},
      // One element on node 5 in both graphs, at different ends.
      {nodred,
       {el("3552", -1, "x"), el("5035", 1, "p"), el("1505", 1, "q")},
       "3032/1/p 1302/1/q",
       "x",
       -1,
       1,
       "  "},
      // Of two forced row edges at node 1, the last one is taken.
      {nodred,
       {el("1020", -1, "a"), el("1302", -1, "b"), el("2310", -1, "c")},
       "3020/-1/a 2320/-1/c",
       "b",
       -1,
       0,
       "  "},
      // Forced elements in both graphs, but never at one node.
      {nodred, {el("1234", -1, "a"), el("5678", -1, "b")}, "none", "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.table));
    check(c);
  }
}

// `maxsou` and `nodred` as they read with a scan of the whole table for every
// node of the node list, to compare with.
struct ScanHit {
  std::size_t index = static_cast<std::size_t>(-1);
  bool at_a = false;
  int count = 0;
  void record(std::size_t i, NodeChar a, NodeChar b, NodeChar x) {
    if (a == x) {
      index = i;
      at_a = true;
      ++count;
    }
    if (b == x) {
      index = i;
      at_a = false;
      ++count;
    }
  }
};

std::optional<Contraction> scanning_maxsou(Table& t) {
  for (NodeChar x : nodes(t)) {
    ScanHit r, c;
    for (std::size_t i = 0; i < t.size(); ++i) {
      r.record(i, t[i].row_a, t[i].row_b, x);
      c.record(i, t[i].col_a, t[i].col_b, x);
    }
    if (r.count != 1 || c.count != 1 || r.index == c.index) continue;
    Element& re = t[r.index];
    Element& ce = t[c.index];
    Contraction k;
    k.unite_a = kNoMerge;
    k.negate = r.at_a == c.at_a ? 1 : 0;
    re.weight = static_cast<std::int16_t>(-std::abs(re.weight));
    ce.weight = static_cast<std::int16_t>(-std::abs(ce.weight));
    k.name = re.name;
    k.weight = re.weight;
    ce.col_a = re.col_a;
    ce.col_b = re.col_b;
    remove_element(t, r.index);
    return k;
  }
  return std::nullopt;
}

std::optional<Contraction> scanning_nodred(Table& t) {
  for (NodeChar x : nodes(t)) {
    ScanHit r, c;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].weight > 0) continue;
      r.record(i, t[i].row_a, t[i].row_b, x);
      c.record(i, t[i].col_a, t[i].col_b, x);
    }
    if (r.count == 0 || c.count == 0) continue;
    std::int16_t negate = (r.at_a != c.at_a) != (r.index != c.index) ? 1 : 0;
    Element& re = t[r.index];
    Element& ce = t[c.index];
    const NodeChar e = re.row_a == x ? re.row_b : re.row_a;
    const NodeChar f = ce.col_a == x ? ce.col_b : ce.col_a;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (i != r.index) {
        if (t[i].row_a == x) t[i].row_a = e;
        if (t[i].row_b == x) t[i].row_b = e;
      }
      if (i != c.index) {
        if (t[i].col_a == x) t[i].col_a = f;
        if (t[i].col_b == x) t[i].col_b = f;
      }
    }
    if (r.index != c.index) {
      ce.col_a = negate ? re.col_b : re.col_a;
      ce.col_b = negate ? re.col_a : re.col_b;
      negate = 0;
    }
    Contraction k;
    k.negate = negate;
    k.name = re.name;
    k.weight = re.weight;
    k.unite_a = kNoMerge;
    remove_element(t, r.index);
    return k;
  }
  return std::nullopt;
}

std::string show(const std::optional<Contraction>& k) {
  if (!k) return "none";
  return std::string({char(k->unite_a), char(k->unite_b)}) + "/" + k->name + "/" +
         std::to_string(k->weight) + "/" + std::to_string(k->negate);
}

TEST(NodeReductionTest, ChoicesAsThePlainScans) {
  const struct {
    Reduction op, scanning;
  } pairs[] = {{maxsou, scanning_maxsou}, {nodred, scanning_nodred}};
  int took[2] = {0, 0};
  for (auto* make : {testing::random_samples, testing::circuit_samples})
    for (const testing::Sample& sample : make(77, 3000)) {
      Table t = sample.table;
      for (std::size_t i = 0; i < t.size(); ++i) t[i].name = "e" + std::to_string(i);
      for (int p = 0; p < 2; ++p) {
        Table got = t, want = t;
        const std::optional<Contraction> gk = pairs[p].op(got), wk = pairs[p].scanning(want);
        ASSERT_EQ(show(gk), show(wk)) << show(t);
        EXPECT_EQ(show(got), show(want)) << show(t);
        took[p] += gk.has_value();
      }
    }
  EXPECT_GT(took[0], 200);
  EXPECT_GT(took[1], 200);
}

}  // namespace
}  // namespace sym
