#include "symexp/decompose/separation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "symexp/testing/tables.h"
#include "symexp/decompose/candidates.h"
#include "symexp/decompose/connectivity.h"
#include "symexp/decompose/plain_separation.h"
#include "symexp/graph/element_table.h"
#include "symexp/driver/output_stream.h"
#include "symexp/driver/settings.h"

namespace sym {
namespace {

using testing::el;
using testing::expression_value;
using testing::table_value;
using testing::Values;

using Search = void (*)(Table&, std::int16_t&, float);

void search(int k, Table& t, std::int16_t& stop, float tolerance) {
  static const Search searches[] = {bisec2, bisec3, bisec4, bisec5};
  if (k == 1)
    bisec1(t, stop);
  else
    searches[k - 2](t, stop, tolerance);
}

const char* const kMarks[] = {"", " * ", " . ", " ' ", " : ", " ^ "};

class Separation : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    outs::reset(file_);
    settings::clear();
  }
  void TearDown() override {
    settings::clear();
    std::fclose(file_);
  }

  // Runs the search for k separators; returns what it printed.
  std::string run(int k, Table& t, std::int16_t& stop, float tolerance) {
    ::testing::internal::CaptureStdout();
    search(k, t, stop, tolerance);
    return ::testing::internal::GetCapturedStdout();
  }

  // The expression text produced so far: the lines in the file (up to the
  // write position) and the buffer.
  std::string text() {
    outs::flush();
    const long end = std::ftell(file_);
    std::string lines(static_cast<std::size_t>(end), ' ');
    std::rewind(file_);
    const std::size_t got = std::fread(lines.data(), 1, lines.size(), file_);
    std::string out;
    for (std::size_t i = 0; i < got; i += 72)
      out += lines.substr(i, lines.find(' ', i) - i);
    std::fseek(file_, end, SEEK_SET);
    return out + outs::buf;
  }

  std::FILE* file_ = nullptr;
};

std::string ends(const Element& e) {
  return {static_cast<char>(e.row_a), static_cast<char>(e.row_b),
          static_cast<char>(e.col_a), static_cast<char>(e.col_b)};
}

bool same_table(const Table& a, const Table& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].row_a != b[i].row_a || a[i].row_b != b[i].row_b ||
        a[i].col_a != b[i].col_a || a[i].col_b != b[i].col_b ||
        a[i].weight != b[i].weight || a[i].name != b[i].name)
      return false;
  return true;
}

TEST_F(Separation, OneNodeSplitsTwoDiagonalEntries) {
  // Node list 1, 0, 2: from node 1 every edge is reached; from node 0 the
  // edges of the first element only.
  Table t{el("1010", 1, "a1"), el("2020", 1, "a2")};
  std::int16_t stop = 0;
  EXPECT_EQ(run(1, t, stop, 0), " * ");
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(text(), "a1*a2");
  EXPECT_TRUE(t.empty());
}

TEST_F(Separation, NoSeparationLeavesEverythingAlone) {
  const struct {
    const char* what;
    int k;
    float tolerance;
    std::vector<std::string> elements;
  } cases[] = {
      // Node 0 cuts the union graph, but every marking splits an element.
      {"full two by two", 1, 0, {"1010", "1020", "2010", "2020"}},
      // Row 1 holds two entries: the entry (1,1) is not alone.
      {"diagonal entry not alone", 1, 0, {"1010", "1030", "2020", "3030", "3020"}},
      {"open window at tolerance 0", 2, 0, {"1212", "1313", "2323", "2424", "3434"}},
      {"too few nodes beside the hub", 4, 0.5f, {"1010", "2020"}},
      {"too few nodes beside the hub", 5, 0.5f, {"1020", "2030", "3010"}},
  };
  for (const auto& c : cases) {
    Table t;
    for (const std::string& e : c.elements) t.push_back(el(e, 1, "a" + e));
    const Table before = t;
    std::int16_t stop = 7;
    outs::buf = "x+";
    EXPECT_EQ(run(c.k, t, stop, c.tolerance), "") << c.what;
    EXPECT_EQ(stop, 0) << c.what;
    EXPECT_EQ(outs::buf, "x+") << c.what;
    EXPECT_TRUE(same_table(t, before)) << c.what;
  }
}

// Random tables, separable at one to five nodes or not at all, searched as
// the expansion does: at one node first, then, if that fails, at k nodes,
// with random tolerances and random settings for the expansion of the
// parts. A search either finds nothing and changes nothing, or prints its
// mark and writes an expression whose value is the value of the table,
// summed over its common spanning trees.
TEST_F(Separation, WrittenExpressionHasTheValueOfTheTable) {
  std::mt19937 rng(5);
  const float tolerances[] = {0.0f, 0.1f, 0.25f, 0.5f};
  int found[6] = {};
  for (int round = 0; round < 1500; ++round) {
    testing::SplitTable s = testing::random_split(rng, 1 + rng() % 5);
    if (rng() % 4 == 0) {
      // Join the parts by an element across them.
      s.t.push_back(el("6868", 1, "y"));
      s.values["y"] = 0.75;
    }
    const int k = 2 + static_cast<int>(rng() % 4);
    const float tolerance = tolerances[rng() % 4];
    settings::flag_fsn = static_cast<std::int16_t>(rng() % 2 ? 3 : 0);
    settings::flag_fi3 = static_cast<std::int16_t>(rng() % 2 ? 4 : 0);
    settings::range2 = settings::range3 = 0.5f;

    outs::reset(file_);
    std::rewind(file_);
    const Table before = s.t;
    std::int16_t stop = 0;
    std::string printed = run(1, s.t, stop, 0);
    int by = 1;
    if (stop == 0) {
      printed = run(k, s.t, stop, tolerance);
      by = k;
    }
    SCOPED_TRACE("round " + std::to_string(round) + " k " + std::to_string(by));
    if (stop == 0) {
      EXPECT_EQ(printed, "");
      EXPECT_EQ(text(), "");
      EXPECT_TRUE(same_table(s.t, before));
      continue;
    }
    ++found[by];
    EXPECT_NE(by == 2 ? tolerance : 1.0f, 0.0f);  // the open window is empty
    EXPECT_EQ(printed.substr(0, 3), kMarks[by]);
    EXPECT_TRUE(s.t.empty());
    const double want = table_value(before, s.values);
    const double got = expression_value(text(), s.values);
    std::string dump;
    for (const Element& e : before)
      dump += ends(e) + ":" + e.name + ":" + std::to_string(e.weight) + " ";
    EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want)))
        << text() << "\n" << dump << " tolerance " << tolerance;
  }
  for (int k = 1; k <= 5; ++k) EXPECT_GT(found[k], 30) << k;
}


std::string marks_of(const EdgeList& edges) {
  std::string m;
  for (const Edge& e : edges) m += is_marked(e) ? '1' : '0';
  return m;
}

// Random tables as the expansion meets them (parts joined at a few nodes,
// sometimes bridged), and random tables on few nodes with loops, chain-like
// paths and parallel edges: the same choice at two to five nodes as with
// every search run (the searches without their shortcuts).
TEST_F(Separation, ChoiceAtTwoToFiveNodesAsWithEverySearchRun) {
  std::mt19937 rng(41);
  const float tolerances[] = {0.0f, 0.1f, 0.25f, 0.5f};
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
    const SeparationChoice got = separation_at(t, k, tolerance);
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
