#include "symexp/graph/elimination_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "symexp/graph/element_table.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::show;

std::string text(const std::vector<NodeChar>& order) { return {order.begin(), order.end()}; }

TEST(EliminationOrder, OwnEndsTellElementsFromEntries) {
  struct Case {
    Table t;
    bool own;
  } cases[] = {
      {{el("1020"), el("2010"), el("1010")}, false},  // entries
      {{el("1020"), el("1212")}, true},               // a conductance between two nodes
      {{el("1030"), el("1023")}, true},               // a column edge of its own
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_own_ends(c.t), c.own) << show(c.t);
}

// A chain 1-2-3-4-5-6, every node also to the datum, listed from the
// middle out: the order runs from one end to the other, so that one node
// lies between the elements taken and those left at every step, and the
// elements follow it. Taken in the order listed, the expansion would start
// in the middle with two such nodes, and two sides to meet.
TEST(EliminationOrder, AChainGoesFromAnEndToTheOther) {
  Table t = {el("3434"), el("2323"), el("4545"), el("3030"), el("1212"), el("5656"),
             el("1010"), el("6060"), el("2020"), el("4040"), el("5050")};
  const std::string order = text(elimination_order(t));
  EXPECT_TRUE(order == "123456" || order == "654321") << order;
  order_by_nodes(t, elimination_order(t), Grouping::kAllEnds);
  const std::string want = order == "123456"
                               ? "1212/1/e 1010/1/e 2323/1/e 2020/1/e 3434/1/e 3030/1/e "
                                 "4545/1/e 4040/1/e 5656/1/e 5050/1/e 6060/1/e"
                               : "5656/1/e 6060/1/e 4545/1/e 5050/1/e 3434/1/e 4040/1/e "
                                 "2323/1/e 3030/1/e 1212/1/e 2020/1/e 1010/1/e";
  EXPECT_EQ(show(t), want);
}

// Entries placed by their rows go row by row in the order of the nodes,
// each row in the order it had; placed by all their ends, an entry goes
// with the first of its row and its column. Nodes not in the order last.
TEST(EliminationOrder, EntriesByTheirRowsOrByAllTheirEnds) {
  const Table t = {el("1030", 1, "a13"), el("3010", 1, "a31"), el("2020", 1, "a22"),
                   el("1010", 1, "a11"), el("3030", 1, "a33")};
  struct Case {
    std::vector<NodeChar> order;
    Grouping by;
    const char* want;
  } cases[] = {
      {{'3', '1', '2'},
       Grouping::kRowEnds,
       "3010/1/a31 3030/1/a33 1030/1/a13 1010/1/a11 2020/1/a22"},
      {{'3', '1', '2'},
       Grouping::kAllEnds,
       "1030/1/a13 3010/1/a31 3030/1/a33 1010/1/a11 2020/1/a22"},
      {{'2', '1'}, Grouping::kAllEnds, "2020/1/a22 1030/1/a13 3010/1/a31 1010/1/a11 3030/1/a33"},
  };
  for (const Case& c : cases) {
    Table u = t;
    order_by_nodes(u, c.order, c.by);
    EXPECT_EQ(show(u), c.want) << text(c.order);
  }
}

// On random tables of every kind: the order lists every node but the datum
// once, and the table put in it is the same elements, grouped by the first
// of their ends in the order, each group in the order the table had.
TEST(EliminationOrder, EveryNodeOnceAndAStableGrouping) {
  for (auto* make : {testing::random_samples, testing::circuit_samples})
    for (const testing::Sample& s : make(77, 400)) {
      const std::vector<NodeChar> order = elimination_order(s.table);
      std::vector<NodeChar> want;
      for (NodeChar x : nodes(s.table))
        if (x != kDatum) want.push_back(x);
      std::vector<NodeChar> got = order;
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(text(got), text(want)) << show(s.table);
      for (Grouping by : {Grouping::kAllEnds, Grouping::kRowEnds}) {
        auto group = [&](const Element& e) {
          std::size_t g = order.size();
          const NodeChar all[] = {e.row_a, e.row_b, e.col_a, e.col_b};
          for (int k = 0; k < (by == Grouping::kRowEnds ? 2 : 4); ++k)
            if (all[k] != kDatum)
              g = std::min(g, static_cast<std::size_t>(
                                  std::find(order.begin(), order.end(), all[k]) - order.begin()));
          return g;
        };
        // Each element's place in the table before, as its name.
        Table t = s.table;
        for (std::size_t i = 0; i < t.size(); ++i) t[i].name = Name(std::to_string(i));
        order_by_nodes(t, order, by);
        ASSERT_EQ(t.size(), s.table.size());
        for (std::size_t i = 1; i < t.size(); ++i) {
          const std::size_t a = group(t[i - 1]), b = group(t[i]);
          ASSERT_TRUE(a < b || (a == b && std::stoi(std::string(t[i - 1].name.c_str())) <
                                              std::stoi(std::string(t[i].name.c_str()))))
              << show(s.table);
        }
      }
    }
}

}  // namespace
}  // namespace sym
