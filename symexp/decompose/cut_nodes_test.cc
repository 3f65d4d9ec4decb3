#include "symexp/decompose/cut_nodes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "symexp/decompose/connectivity.h"
#include "symexp/decompose/separation.h"
#include "symexp/graph/element_table.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

// Whether the edges without those at `gone` (none when gone is 0) join
// every node of the list but `gone` into one piece, by growing a piece
// until it stops.
bool one_piece_without(const EdgeList& edges, const NodeList& list, NodeChar gone) {
  std::bitset<256> piece;
  for (NodeChar x : list)
    if (x != gone) {
      piece.set(x);
      break;
    }
  for (bool grew = true; grew;) {
    grew = false;
    for (const Edge& e : edges) {
      if (e.end_a == gone || e.end_b == gone || piece[e.end_a] == piece[e.end_b]) continue;
      piece.set(e.end_a);
      piece.set(e.end_b);
      grew = true;
    }
  }
  for (NodeChar x : list)
    if (x != gone && !piece[x]) return false;
  return true;
}

// Random tables on up to seven nodes, loops and parallel edges among them.
Table random_table(std::mt19937& rng) {
  const int nodes = 1 + static_cast<int>(rng() % 7);
  Table t;
  for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) {
    std::string e;
    for (int i = 0; i < 4; ++i) e += static_cast<char>('0' + rng() % nodes);
    t.push_back(testing::el(e, 1, "x"));
  }
  return t;
}

TEST(CutNodes, AsRemovingEachNode) {
  std::mt19937 rng(31);
  int cuts = 0, pieces = 0;
  for (int round = 0; round < 3000; ++round) {
    const Table t = random_table(rng);
    EdgeList edges;
    const int E = transfor(t, edges);
    EdgeIncidence incidence;
    incidence.build(edges, E);
    const NodeList list = nodes(t);
    const CutNodes got = cut_nodes(edges, incidence, list);
    const bool connected = one_piece_without(edges, list, 0);
    ASSERT_EQ(got.connected, connected) << round;
    pieces += !connected;
    if (!connected) continue;
    for (NodeChar v : list) {
      ASSERT_EQ(got.cut[v], !one_piece_without(edges, list, v)) << round << " node " << v;
      cuts += got.cut[v];
    }
  }
  EXPECT_GT(cuts, 300);
  EXPECT_GT(pieces, 300);
}

// The node `bisec1` separates at, against searching from every node.
TEST(CutNodes, OneNodeSeparatorAsSearchingEveryNode) {
  std::mt19937 rng(37);
  SearchScratch scratch;
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    const Table t = random_table(rng);
    EdgeList edges;
    const int E = transfor(t, edges);
    const SavedEnds saved = save_ends(edges);
    NodeChar want = 0;
    for (NodeChar v : nodes(t)) {
      const NodeChar stops[] = {v};
      if (bond(E, edges, v, stops) != E && indep1(E, edges)) {
        want = v;
        break;
      }
      restore_ends(edges, saved);
    }
    const SeparationChoice got = one_node_separation(t, Shortcuts{}, scratch);
    ASSERT_EQ(got.found ? got.separators[0] : NodeChar{0}, want) << round;
    found += want != 0;
  }
  EXPECT_GT(found, 150);
}

}  // namespace
}  // namespace sym
