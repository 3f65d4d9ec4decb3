#include "symexp/decompose/connectivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/big_stack.h"
#include "symexp/testing/reference_forms.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;

// An edge list from "ab:t" words: ends a and b (node digits), tag t.
EdgeList edge_list(const std::vector<std::string>& words) {
  EdgeList edges;
  for (const std::string& w : words)
    edges.push_back(Edge{static_cast<NodeChar>(w[0]), static_cast<NodeChar>(w[1]),
                         static_cast<std::int16_t>(std::stoi(w.substr(3)))});
  return edges;
}

// The marks as a string of 0 and 1, one per edge.
std::string marks(const EdgeList& edges) {
  std::string m;
  for (const Edge& e : edges) m += is_marked(e) ? '1' : '0';
  return m;
}

// Marks the edges chosen by a 0/1 string.
void set_marks(EdgeList& edges, const std::string& m) {
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i] == '1') edges[i].end_a = kVisited;
}

TEST(Transfor, WritesRowAndColumnEdgesTaggedByElement) {
  Table t{el("1020", 1, "a"), el("3405", 1, "b")};
  EdgeList edges(7);
  ASSERT_EQ(transfor(t, edges), 4);
  ASSERT_EQ(edges.size(), 4u);
  const Edge want[] = {{'1', '0', 1}, {'2', '0', -1}, {'3', '4', 2}, {'0', '5', -2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(edges[i].end_a, want[i].end_a) << i;
    EXPECT_EQ(edges[i].end_b, want[i].end_b) << i;
    EXPECT_EQ(edges[i].tag, want[i].tag) << i;
  }
  Table empty;
  EXPECT_EQ(transfor(empty, edges), 0);
  EXPECT_TRUE(edges.empty());
}

// Random edge lists on six nodes, chain edges (tag 0) among them, and
// random stop sets of one to five nodes.
TEST(Bond, MarksWhatTheRegionOracleMarks) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const int T = 1 + static_cast<int>(rng() % 12);
    EdgeList edges;
    for (int i = 0; i < T; ++i)
      edges.push_back(Edge{static_cast<NodeChar>('0' + rng() % 6),
                           static_cast<NodeChar>('0' + rng() % 6),
                           static_cast<std::int16_t>(rng() % 3 == 0 ? 0 : i + 1)});
    std::string all = "012345";
    std::shuffle(all.begin(), all.end(), rng);
    const std::string stops = all.substr(0, 1 + rng() % 5);
    const std::string want = testing::region_marks(edges, stops);
    const int want_all = static_cast<int>(std::count(want.begin(), want.end(), '1'));
    int want_elements = 0;
    for (int i = 0; i < T; ++i) want_elements += want[i] == '1' && edges[i].tag != 0;

    EdgeList work = edges;
    std::vector<NodeChar> s(stops.begin(), stops.end());
    const int count = bond(T, work, s[0], s);
    const std::string got = marks(work);
    SCOPED_TRACE("round " + std::to_string(round) + " stops " + stops);
    if (s.size() >= 3) {
      EXPECT_EQ(got, want);
      EXPECT_EQ(count, want_elements);
    } else if (s.size() == 1 || want_all <= T - 2) {
      EXPECT_EQ(got, want);
      EXPECT_EQ(count, want_all);
    } else {
      // Two stops and more than T-2 edges to reach: the search may end
      // early, reporting every edge as reached.
      for (int i = 0; i < T; ++i)
        if (got[i] == '1') {
          EXPECT_EQ(want[i], '1') << i;
        }
      if (count != T) {
        EXPECT_EQ(got, want);
        EXPECT_EQ(count, want_all);
      }
    }
    // Marks overwrite end_a only.
    for (int i = 0; i < T; ++i) {
      EXPECT_EQ(work[i].end_b, edges[i].end_b);
      EXPECT_EQ(work[i].tag, edges[i].tag);
      if (got[i] == '0') {
        EXPECT_EQ(work[i].end_a, edges[i].end_a);
      }
    }
  }
}

// Dense random lists on few nodes, so that branches meet again, loops and
// early ends are common; the searches share one space per list, as the
// separation searches do, restoring the list in between.
TEST(Bond, MarksAndCountsAsTheScanningRecursion) {
  std::mt19937 rng(19);
  for (int round = 0; round < 4000; ++round) {
    const int nodes = 2 + static_cast<int>(rng() % 5);
    const int T = 1 + static_cast<int>(rng() % 16);
    EdgeList edges;
    for (int i = 0; i < T; ++i)
      edges.push_back(Edge{static_cast<NodeChar>('0' + rng() % nodes),
                           static_cast<NodeChar>('0' + rng() % nodes),
                           static_cast<std::int16_t>(rng() % 4 == 0 ? 0 : i + 1)});
    const SavedEnds saved = save_ends(edges);
    SearchSpace space;
    space.build(edges, T);
    for (int search = 0; search < 4; ++search) {
      std::string all = "0123456";
      std::shuffle(all.begin(), all.begin() + nodes, rng);
      const std::string stops = all.substr(0, 1 + rng() % std::min(5, nodes));
      EdgeList want = edges;
      const int want_count = testing::scanning_bond(T, want, stops[0], stops);
      std::vector<NodeChar> s(stops.begin(), stops.end());
      const int count = bond(T, edges, space, s[0], s);
      ASSERT_EQ(marks(edges), marks(want)) << "round " << round << " stops " << stops;
      ASSERT_EQ(count, want_count) << "round " << round << " stops " << stops;
      restore_ends(edges, saved);
    }
  }
}

struct BondCase {
  const char* what;
  std::vector<std::string> edges;
  std::string stops;
  std::string marks;
  int count;
};

TEST(Bond, EarlyStopsAndDirectStopEdges) {
  const BondCase cases[] = {
      {"direct stop edges before the branch only",
       {"12:1", "11:2", "13:3", "30:4", "12:5", "02:6"},
       "125",
       "111101",
       5},
      {"only edges to stops: exactly those", {"12:1", "11:2", "34:3", "21:4"}, "12", "1101", 3},
      {"two stops: past T-2 the next edge ends with T",
       {"13:1", "34:2", "45:3", "52:4"},
       "12",
       "1110",
       4},
      {"two stops: no edge examined after, count kept", {"13:1", "24:2", "32:3"}, "12", "101", 2},
      {"three stops count element edges only", {"13:1", "34:0", "42:2", "30:0"}, "125", "1111", 2},
  };
  for (const BondCase& c : cases) {
    EdgeList edges = edge_list(c.edges);
    std::vector<NodeChar> s(c.stops.begin(), c.stops.end());
    const int count = bond(static_cast<int>(edges.size()), edges, s[0], s);
    EXPECT_EQ(marks(edges), c.marks) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
}

TEST(Bond, DeepBranchRunsOnASmallStack) {
  // An edge into node 2, then loops at 2: every loop opens one more level
  // of the search from node 2. On a 64 KiB stack a search that recursed
  // once per level would overflow long before the last loop.
  const int T = 6000;
  EdgeList edges(T, Edge{'2', '2', 1});
  edges[0] = Edge{'1', '2', 1};
  const NodeChar stops[] = {'1', '8', '9'};
  const int count = platform::run_with_stack(std::size_t{64} * 1024,
                                             [&] { return bond(T, edges, stops[0], stops); });
  EXPECT_EQ(count, T);
}

TEST(Indep1, AcceptsOnlyWholeElements) {
  Table t{el("1020", 1, "a"), el("3010", 1, "b")};
  EdgeList edges;
  transfor(t, edges);
  edges.push_back(Edge{'1', '2', 0});
  const struct {
    std::string marks;
    int whole;
  } cases[] = {{"00000", 1}, {"11110", 1}, {"11000", 1}, {"10000", 0}, {"01110", 0}, {"11001", 1}};
  for (const auto& c : cases) {
    EdgeList work = edges;
    set_marks(work, c.marks);
    EXPECT_EQ(indep1(5, work), c.whole != 0) << c.marks;
  }
}

struct IndepCase {
  const char* what;
  std::vector<std::string> elements;  // four node digits each
  std::string marks_before;
  int result;
  std::string marks_after;  // when the result is 1
  int count_change;
};

TEST(Indep, MovesStrayDirectSeparatorEdgesOrRejects) {
  // Separators 1, 2 and 5; a chain edge (3,4) follows the element edges.
  const IndepCase cases[] = {
      {"unmarked column edge joins separators: element joins reached part",
       {"3112"},
       "10",
       1,
       "11",
       +1},
      {"marked row edge joins separators: element joins remaining part",
       {"1231"},
       "10",
       1,
       "00",
       -1},
      {"both edges direct: the unmarked one is marked", {"1221"}, "10", 1, "11", +1},
      {"split, neither edge direct", {"3142"}, "10", 0, "", 0},
      {"a loop at a separator is not direct", {"1134"}, "10", 0, "", 0},
      {"whole elements stay as they are", {"3112", "1234"}, "1100", 1, "1100", 0},
      {"moves in both passes", {"3112", "1532", "3434"}, "101000", 1, "110000", 0},
  };
  for (const IndepCase& c : cases) {
    Table t;
    for (const std::string& e : c.elements) t.push_back(el(e, 1, "x"));
    EdgeList edges;
    transfor(t, edges);
    edges.push_back(Edge{'3', '4', 0});
    const SavedEnds saved = save_ends(edges);
    set_marks(edges, c.marks_before);
    const int T = static_cast<int>(edges.size());
    for (std::string seps : {"125", "512", "21"}) {
      bool uses_5 = false;
      for (const std::string& e : c.elements) uses_5 = uses_5 || e.find('5') != std::string::npos;
      if (seps.size() == 2 && uses_5) continue;
      EdgeList work = edges;
      std::vector<NodeChar> s(seps.begin(), seps.end());
      const std::optional<int> count = indep(T, work, saved, s, 10);
      EXPECT_EQ(count.has_value(), c.result == 1) << c.what << " separators " << seps;
      if (c.result == 1 && count) {
        EXPECT_EQ(marks(work), c.marks_after + "0") << c.what;
        EXPECT_EQ(*count, 10 + c.count_change) << c.what;
      }
      // An unmarked edge always has its true first end back.
      for (int i = 0; i < T; ++i)
        if (!is_marked(work[i])) {
          EXPECT_EQ(work[i].end_a, saved[i]);
        }
    }
  }
}

// The tests that look only at the edges a search marked, against the tests
// over the whole list, on markings of random tables with chain edges.
TEST(Indep, TestsOfTheMarkedEdgesAgreeWithTheFullTests) {
  std::mt19937 rng(23);
  for (int round = 0; round < 3000; ++round) {
    const int nodes = 3 + static_cast<int>(rng() % 4);
    Table t;
    for (int n = 1 + static_cast<int>(rng() % 7); n > 0; --n) {
      std::string e;
      for (int i = 0; i < 4; ++i) e += static_cast<char>('0' + rng() % nodes);
      t.push_back(el(e, 1, "x"));
    }
    EdgeList edges;
    const int E = transfor(t, edges);
    for (int i = 0; i + 1 < nodes; ++i)
      edges.push_back(Edge{static_cast<NodeChar>('0' + i), static_cast<NodeChar>('1' + i), 0});
    const int T = static_cast<int>(edges.size());
    const SavedEnds saved = save_ends(edges);
    SearchSpace space;
    space.build(edges, T);
    std::string all = "0123456";
    std::shuffle(all.begin(), all.begin() + nodes, rng);
    const std::string seps = all.substr(0, 1 + rng() % std::min(5, nodes - 1));
    const std::vector<NodeChar> s(seps.begin(), seps.end());
    // The tests run over the element edges (three to five separators) or
    // over all edges (two); they must not depend on it.
    const int limit = rng() % 2 ? E : T;
    const int count = bond(limit, edges, space, s[0], s);
    SCOPED_TRACE("round " + std::to_string(round) + " separators " + seps);
    ASSERT_EQ(indep1_marked(edges, space.marked), indep1(limit, edges));
    EdgeList want = edges;
    const std::optional<int> want_count = indep(limit, want, saved, s, count);
    const std::optional<int> got_count = indep_marked(edges, saved, s, space.marked, count);
    ASSERT_EQ(got_count, want_count);
    if (want_count) {
      ASSERT_EQ(marks(edges), marks(want));
    }
    // Restoring the listed edges clears every mark.
    restore_ends(edges, saved, space.marked);
    ASSERT_EQ(marks(edges), std::string(static_cast<std::size_t>(T), '0'));
  }
}

TEST(Indep, ChainEdgesAreNeverMovedNorPartners) {
  // A chain edge between two separators, unmarked beside a reached part.
  Table t{el("3040", 1, "a")};
  EdgeList edges;
  transfor(t, edges);
  edges.push_back(Edge{'1', '2', 0});
  const SavedEnds saved = save_ends(edges);
  set_marks(edges, "110");
  const NodeChar two[] = {'1', '2'};
  EXPECT_EQ(indep(3, edges, saved, two, 2), std::optional<int>(2));
  EXPECT_EQ(marks(edges), "110");
  set_marks(edges, "111");
  const NodeChar five[] = {'1', '2', '6', '7', '8'};
  EXPECT_EQ(indep(3, edges, saved, five, 2), std::optional<int>(2));
  EXPECT_EQ(marks(edges), "111");
}

}  // namespace
}  // namespace sym
