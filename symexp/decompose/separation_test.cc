#include "symexp/decompose/separation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "symexp/decompose/connectivity.h"
#include "symexp/decompose/plain_separation.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;

std::string marks_of(const EdgeList& edges) {
  std::string m;
  for (const Edge& e : edges) m += is_marked(e) ? '1' : '0';
  return m;
}

// Random tables as the expansion meets them (parts joined at a few nodes,
// sometimes bridged), and random tables on few nodes with loops, chain-like
// paths and parallel edges: the same choice at two to five nodes as with
// every search run (the searches without their shortcuts).
TEST(Separation, ChoiceAtTwoToFiveNodesAsWithEverySearchRun) {
  std::mt19937 rng(41);
  const float tolerances[] = {0.0f, 0.1f, 0.25f, 0.5f};
  SearchScratch scratch;
  int found = 0;
  for (int round = 0; round < 4000; ++round) {
    Table t;
    if (round % 2 == 0) {
      testing::SplitTable s = testing::random_split(rng, 1 + rng() % 5);
      t = s.t;
      if (rng() % 3 == 0) t.push_back(el("6868", 1, "y"));
    } else {
      const int nodes = 3 + static_cast<int>(rng() % 6);
      for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) {
        std::string e;
        for (int i = 0; i < 4; ++i) e += static_cast<char>('0' + rng() % nodes);
        t.push_back(el(e, 1, "x"));
      }
    }
    const int k = 2 + static_cast<int>(rng() % 4);
    const float tolerance = tolerances[rng() % 4];
    const SeparationChoice want = plain_separation_at(t, k, tolerance);
    const SeparationChoice got = separation_at(t, k, tolerance, Shortcuts{}, scratch);
    SCOPED_TRACE("round " + std::to_string(round) + " k " + std::to_string(k));
    ASSERT_EQ(got.found, want.found);
    if (!want.found) continue;
    ++found;
    EXPECT_EQ(std::string(got.separators.begin(), got.separators.begin() + k),
              std::string(want.separators.begin(), want.separators.begin() + k));
    EXPECT_EQ(marks_of(got.edges), marks_of(want.edges));
    EXPECT_EQ(got.E, want.E);
  }
  EXPECT_GT(found, 500);
}

}  // namespace
}  // namespace sym
