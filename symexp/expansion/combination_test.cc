#include "symexp/expansion/combination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "symexp/decompose/connectivity.h"
#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using testing::el;
using testing::expression_value;
using testing::random_split;
using testing::SplitTable;
using testing::table_value;
using testing::Values;

std::string ends(const Element& e) {
  return {static_cast<char>(e.row_a), static_cast<char>(e.row_b), static_cast<char>(e.col_a),
          static_cast<char>(e.col_b)};
}

std::vector<std::string> ends(const std::vector<Element>& elements) {
  std::vector<std::string> out;
  for (const Element& e : elements) {
    EXPECT_EQ(e.weight, -1);
    EXPECT_EQ(e.name, "1");
    out.push_back(ends(e));
  }
  return out;
}

TEST(CouplingTerms, ThreeSeparators) {
  // Separators a = 5, b = 6 and the reference node r = 7. "7576" is the
  // coupling element with row edge r->a and column edge r->b; "7657" has
  // row edge r->b and the column edge a->r reversed.
  const NodeChar seps[] = {'5', '6', '7'};
  const std::vector<CouplingTerm> terms = coupling_terms(seps, "1");
  using L = std::vector<std::string>;
  const struct {
    L remaining, reached;
  } want[] = {
      {{}, {"7575", "7676"}},  // (0, 0)
      {{"7575"}, {"7676"}},    // (1, 1)
      {{"7576"}, {"7657"}},    // (1, 2), odd: reversed
      {{"7675"}, {"7567"}},    // (2, 1), odd: reversed
      {{"7676"}, {"7575"}},    // (2, 2)
      {{"7575", "7676"}, {}},  // (3, 3)
  };
  ASSERT_EQ(terms.size(), std::size(want));
  for (std::size_t i = 0; i < terms.size(); ++i) {
    EXPECT_EQ(ends(terms[i].remaining), want[i].remaining) << "term " << i;
    EXPECT_EQ(ends(terms[i].reached), want[i].reached) << "term " << i;
  }
  const NodeChar five[] = {'1', '2', '3', '4', '5'};
  EXPECT_EQ(coupling_terms(five, "1").size(), 70u);  // sum of C(4, r)^2
}

double part_value(const SplitTable& s, int side, const std::vector<Element>& couplings) {
  Table sub;
  fortrans(static_cast<int>(s.edges.size()), s.edges, s.t, sub, side);
  EXPECT_EQ(static_cast<int>(sub.size()), fortest(static_cast<int>(s.edges.size()), s.edges, side));
  sub.insert(sub.end(), couplings.begin(), couplings.end());
  if (sub.empty()) return 0;
  return table_value(sub, s.values);
}

// The value of the whole table equals the combination of the values of the
// parts, with the coupling elements of every term, for one to five
// separators; values are summed over common spanning trees by brute force.
TEST(Combination, PartsCombineToTheValueOfTheTable) {
  std::mt19937 rng(11);
  int nonzero[6] = {};
  for (int round = 0; round < 300; ++round) {
    const int k = 1 + round % 5;
    SplitTable s = random_split(rng, k);
    const double whole = table_value(s.t, s.values);
    double combined = 0;
    if (k == 1) {
      combined = part_value(s, kReached, {}) * part_value(s, kRemaining, {});
    } else if (k == 2) {
      const std::vector<Element> c{el("1212", -1, "1")};
      combined = part_value(s, kReached, c) * part_value(s, kRemaining, {}) +
                 part_value(s, kReached, {}) * part_value(s, kRemaining, c);
    } else {
      for (const CouplingTerm& term : coupling_terms(s.seps, "1"))
        combined +=
            part_value(s, kRemaining, term.remaining) * part_value(s, kReached, term.reached);
    }
    EXPECT_NEAR(combined, whole, 1e-9 * (1 + std::fabs(whole))) << "round " << round << " k " << k;
    nonzero[k] += whole != 0;
  }
  // Most tables have common spanning trees, whatever the separator count.
  for (int k = 1; k <= 5; ++k) EXPECT_GT(nonzero[k], 25) << k;
}

// An expansion writing to a temporary file, with its stream and console.
class Written : public ::testing::Test {
 protected:
  void SetUp() override { start(SplitSettings{}); }
  void TearDown() override { stop(); }

  // A new file, stream and expansion under the settings.
  void start(const SplitSettings& splits) {
    stop();
    file_ = std::tmpfile();
    console_.clear();
    out_ = std::make_unique<OutputStream>(file_, console_);
    x_ = std::make_unique<Expansion>(*out_, splits);
  }

  // Starts the expression anew with the given text in the tail.
  void tail(std::string_view text) {
    out().start_expression();
    out().append(text);
  }

  // The expression text produced so far: the lines in the file (up to the
  // write position) and the tail.
  std::string text() {
    out().flush();
    const long end = std::ftell(file_);
    std::string lines(static_cast<std::size_t>(end), ' ');
    std::rewind(file_);
    const std::size_t got = std::fread(lines.data(), 1, lines.size(), file_);
    std::string written;
    for (std::size_t i = 0; i < got; i += 72) written += lines.substr(i, lines.find(' ', i) - i);
    std::fseek(file_, end, SEEK_SET);
    return written + std::string(out().tail());
  }

  OutputStream& out() { return *out_; }
  Expansion& x() { return *x_; }
  StringSink console_;

 private:
  void stop() {
    x_.reset();
    out_.reset();
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  std::FILE* file_ = nullptr;
  std::unique_ptr<OutputStream> out_;
  std::unique_ptr<Expansion> x_;
};

using FormText = Written;

// Table elements with the first `reached` of them in the reached part.
EdgeList marked(const Table& t, int reached) {
  EdgeList edges;
  transfor(t, edges);
  for (int i = 0; i < 2 * reached; ++i) edges[i].end_a = kVisited;
  return edges;
}

TEST_F(FormText, OneSeparatorZeroFactorsWriteNothing) {
  // An element with row edge (1,0) and column edge (2,0) alone has no
  // common spanning tree.
  const struct {
    std::vector<std::string> elements;
  } cases[] = {{{"1020", "3030"}}, {{"3030", "1020"}}};
  for (const auto& c : cases) {
    Table t;
    for (const std::string& e : c.elements) t.push_back(el(e, 1, "a" + e));
    const EdgeList edges = marked(t, 1);
    tail("x+");
    form1(4, edges, t, x());
    EXPECT_EQ(out().tail(), "x+") << c.elements[0];
    EXPECT_TRUE(t.empty());
  }
}

TEST_F(FormText, OneSeparatorProductBracketsOnlyLargerParts) {
  Table t{el("1010", 1, "a"), el("2030", 1, "b"), el("3020", 1, "c"), el("2323", 1, "d")};
  const EdgeList edges = marked(t, 1);
  form1(8, edges, t, x());
  EXPECT_EQ(out().tail().substr(0, 3), "a*(");
  EXPECT_EQ(out().last(), ')');
  EXPECT_TRUE(t.empty());
}

TEST_F(FormText, TwoSeparatorsUnitFactorAfterBracketAndEmptySide) {
  // Nothing reached: the first term is the coupling element alone ("1")
  // times b; the "1*" behind the "(" goes again. The second term's reached
  // factor has no elements and is zero.
  Table t{el("1212", 1, "b")};
  EdgeList edges;
  transfor(t, edges);
  tail("x*(");
  form2(2, edges, '1', '2', t, x());
  EXPECT_EQ(out().tail(), "x*(b");
  EXPECT_TRUE(t.empty());
}

TEST_F(FormText, TwoSeparatorsZeroFirstTermLeavesNoPlus) {
  // Reached: a forced element on (1,2); with the coupling element beside it
  // no tree holds both, so the first term is zero and the second is
  // written alone.
  Table t{el("1212", -1, "a"), el("1313", 1, "b"), el("2323", 1, "c")};
  const EdgeList edges = marked(t, 1);
  form2(6, edges, '1', '2', t, x());
  ASSERT_FALSE(out().tail().empty());
  EXPECT_EQ(out().tail().substr(0, 2), "a*");
  EXPECT_TRUE(t.empty());
}

// The splits: a search, its mark, and the combination written.
using SplitAt = bool (*)(Table&, float, Expansion&);

bool split(int k, Table& t, float tolerance, Expansion& x) {
  const SplitAt splits[] = {bisec2, bisec3, bisec4, bisec5};
  return k == 1 ? bisec1(t, x) : splits[k - 2](t, tolerance, x);
}

const char* const kMarks[] = {"", " * ", " . ", " ' ", " : ", " ^ "};

class Split : public Written {
 protected:
  // Runs the split at k separators; returns what it printed.
  std::string run(int k, Table& t, bool& found, float tolerance) {
    const std::size_t before = console_.text().size();
    found = split(k, t, tolerance, x());
    return console_.text().substr(before);
  }
};

bool same_table(const Table& a, const Table& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].row_a != b[i].row_a || a[i].row_b != b[i].row_b || a[i].col_a != b[i].col_a ||
        a[i].col_b != b[i].col_b || a[i].weight != b[i].weight || a[i].name != b[i].name)
      return false;
  return true;
}

TEST_F(Split, OneNodeSplitsTwoDiagonalEntries) {
  // Node list 1, 0, 2: from node 1 every edge is reached; from node 0 the
  // edges of the first element only.
  Table t{el("1010", 1, "a1"), el("2020", 1, "a2")};
  bool found = false;
  EXPECT_EQ(run(1, t, found, 0), " * ");
  EXPECT_TRUE(found);
  EXPECT_EQ(text(), "a1*a2");
  EXPECT_TRUE(t.empty());
}

TEST_F(Split, NoSeparationLeavesEverythingAlone) {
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
    bool found = true;
    tail("x+");
    EXPECT_EQ(run(c.k, t, found, c.tolerance), "") << c.what;
    EXPECT_FALSE(found) << c.what;
    EXPECT_EQ(out().tail(), "x+") << c.what;
    EXPECT_TRUE(same_table(t, before)) << c.what;
  }
}

// Random tables, separable at one to five nodes or not at all, searched as
// the expansion does: at one node first, then, if that fails, at k nodes,
// with random tolerances and random settings for the expansion of the
// parts. A search either finds nothing and changes nothing, or prints its
// mark and writes an expression whose value is the value of the table,
// summed over its common spanning trees.
TEST_F(Split, WrittenExpressionHasTheValueOfTheTable) {
  // Tables of general elements, then tables as circuits give them.
  for (const bool circuit : {false, true}) {
    SCOPED_TRACE(circuit ? "circuit" : "general");
    std::mt19937 rng(circuit ? 6 : 5);
    const float tolerances[] = {0.0f, 0.1f, 0.25f, 0.5f};
    int found_by[6] = {};
    for (int round = 0; round < 1500; ++round) {
      testing::SplitTable s = testing::random_split(rng, 1 + rng() % 5, circuit);
      if (rng() % 4 == 0) {
        // Join the parts by an element across them.
        s.t.push_back(el("6868", 1, "y"));
        s.values["y"] = 0.75;
      }
      const int k = 2 + static_cast<int>(rng() % 4);
      const float tolerance = tolerances[rng() % 4];
      SplitSettings splits;
      splits.flag_fsn = static_cast<std::int16_t>(rng() % 2 ? 3 : 0);
      splits.flag_fi3 = static_cast<std::int16_t>(rng() % 2 ? 4 : 0);
      splits.range2 = splits.range3 = 0.5f;
      start(splits);
      const Table before = s.t;
      bool found = false;
      std::string printed = run(1, s.t, found, 0);
      int by = 1;
      if (!found) {
        printed = run(k, s.t, found, tolerance);
        by = k;
      }
      SCOPED_TRACE("round " + std::to_string(round) + " k " + std::to_string(by));
      if (!found) {
        EXPECT_EQ(printed, "");
        EXPECT_EQ(text(), "");
        EXPECT_TRUE(same_table(s.t, before));
        continue;
      }
      ++found_by[by];
      EXPECT_NE(by == 2 ? tolerance : 1.0f, 0.0f);  // the open window is empty
      EXPECT_EQ(printed.substr(0, 3), kMarks[by]);
      EXPECT_TRUE(s.t.empty());
      const double want = table_value(before, s.values);
      const double got = expression_value(text(), s.values);
      std::string dump;
      for (const Element& e : before)
        dump += ends(e) + ":" + e.name + ":" + std::to_string(e.weight) + " ";
      EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want))) << text() << "\n"
                                                           << dump << " tolerance " << tolerance;
    }
    for (int k = 1; k <= 5; ++k) EXPECT_GT(found_by[k], 30) << k;
  }
}

}  // namespace
}  // namespace sym
