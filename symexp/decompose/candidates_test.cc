#include "symexp/decompose/candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symexp/graph/element_table.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;

std::vector<std::string> separator_lists(const NodeList& reduced, NodeChar hub, int k) {
  std::vector<std::string> out;
  for_each_separator_list(
      reduced, hub, k, [&](std::span<const NodeChar> s) { out.emplace_back(s.begin(), s.end()); });
  return out;
}

std::string chain(const NodeList& list) {
  EdgeList edges{Edge{'7', '8', 3}};
  append_chain(edges, list);
  std::string out;
  for (std::size_t i = 1; i < edges.size(); ++i) {
    EXPECT_EQ(edges[i].tag, 0);
    out += {static_cast<char>(edges[i].end_a), static_cast<char>(edges[i].end_b), ' '};
  }
  return out;
}

TEST(Candidates, OrderForNodeList10234) {
  Table t{el("1020", 1, "a"), el("3040", 1, "b")};
  NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  const NodeChar hub = hub_node(list, edges, E);
  ASSERT_EQ(hub, '0');
  EXPECT_EQ(chain(list), "10 02 23 34 ");  // two separators: whole list
  list.erase_at(list.index_of(hub));
  EXPECT_EQ(chain(list), "12 23 34 ");  // three to five: hub left out
  EXPECT_EQ(separator_lists(list, hub, 3),
            (std::vector<std::string>{"012", "013", "014", "023", "024", "034"}));
  EXPECT_EQ(separator_lists(list, hub, 4),
            (std::vector<std::string>{"1230", "1240", "1340", "2340"}));
  EXPECT_EQ(separator_lists(list, hub, 5), (std::vector<std::string>{"12340"}));
}

TEST(Candidates, NoneWithTooFewNodesBesideTheHub) {
  Table t{el("1020", 1, "a")};
  NodeList list = nodes(t);
  list.erase_at(list.index_of('0'));
  EXPECT_EQ(separator_lists(list, '0', 3).size(), 1u);
  EXPECT_TRUE(separator_lists(list, '0', 4).empty());
  EXPECT_TRUE(separator_lists(list, '0', 5).empty());
}

TEST(Candidates, HubIsFirstNodeOfGreatestDegreeLoopsCountingOnce) {
  // Node 2 has the edges (2,3) and (2,4); node 5 a loop and (5,6).
  Table t{el("2324", 1, "a"), el("5556", 1, "b")};
  const NodeList list = nodes(t);
  EdgeList edges;
  const int E = transfor(t, edges);
  edges.push_back(Edge{'5', '6', 0});  // chain edges do not count
  // A loop counted twice would give node 5 the greater degree.
  EXPECT_EQ(hub_node(list, edges, E), '2');
}

TEST(Window, BoundsFromTheFloatToleranceInDoublePrecision) {
  const struct {
    int reached, counted;
    float tolerance;
    bool closed, open;
  } cases[] = {
      {2, 4, 0.0f, true, false},  // tolerance 0: exactly one half, closed only
      {3, 5, 0.0f, false, false}, {4, 4, 0.5f, true, false},  // shares 0 and 1 lie on the bounds
      {0, 4, 0.5f, true, false},  {3, 4, 0.5f, true, true},
      {0, 4, 0.75f, true, true},  {3, 5, 0.1f, true, true},  // 0.4f lies above 0.5 - (double)0.1f
      {2, 5, 0.1f, false, false},                            // 0.6f lies above 0.5 + (double)0.1f
  };
  for (const auto& c : cases) {
    const float share = share_of(c.reached, c.counted);
    EXPECT_EQ(in_closed_window(share, c.tolerance), c.closed)
        << c.reached << "/" << c.counted << " at " << c.tolerance;
    EXPECT_EQ(in_open_window(share, c.tolerance), c.open)
        << c.reached << "/" << c.counted << " at " << c.tolerance;
  }
}

TEST(Window, DeviationIsRoundedToFloat) {
  // 2/5 and 3/5 lie equally far from one half, but not as floats.
  EXPECT_LT(deviation(share_of(3, 5)), deviation(share_of(2, 5)));
  EXPECT_EQ(deviation(share_of(3, 6)), 0.0f);
}

TEST(Touch, EverySeparatorEndsEdgesOfBothParts) {
  Table t{el("1314", 1, "a"), el("2324", 1, "b"), el("1525", 1, "c")};
  EdgeList edges;
  const int E = transfor(t, edges);
  const SavedEnds saved = save_ends(edges);
  const NodeChar seps[] = {'1', '2'};
  const struct {
    std::string marks;
    bool touches;
  } cases[] = {{"101000", true},
               {"100001", true},   // node 1 reached only as a saved end_a
               {"111110", false},  // node 1 ends no remaining edge
               {"000000", false}};
  for (const auto& c : cases) {
    EdgeList work = edges;
    for (int i = 0; i < E; ++i)
      if (c.marks[i] == '1') work[i].end_a = kVisited;
    EXPECT_EQ(touches_both_parts(E, work, saved, seps), c.touches) << c.marks;
    // From the incidence lists, with a reached and a remaining chain edge
    // at both separators behind the element edges: they must not count.
    EdgeList chained = edges;
    chained.push_back(Edge{'1', '2', 0});
    chained.push_back(Edge{'2', '1', 0});
    EdgeIncidence incidence;
    incidence.build(chained, static_cast<int>(chained.size()));
    chained = work;
    chained.push_back(Edge{kVisited, '2', 0});
    chained.push_back(Edge{'2', '1', 0});
    EXPECT_EQ(touches_both_parts(E, chained, incidence, seps), c.touches) << c.marks;
  }
}

}  // namespace
}  // namespace sym
