#include "symexp/expansion/expand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/testing/oracle.h"

namespace {

using namespace sym;
using sym::testing::expression_value;
using sym::testing::table_value;
using sym::testing::Values;

// Expands a table with all splits at two to five nodes off and returns the
// expression text without line breaks and fill.
std::string expansion(Table t) {
  std::FILE* f = std::tmpfile();
  StringSink console;
  OutputStream out(f, console);
  out.start_expression();
  Expansion x(out, SplitSettings{});
  gggf(t, x);
  out.kontrol();
  out.flush();
  std::string text;
  std::rewind(f);
  for (int ch; (ch = std::fgetc(f)) != EOF;)
    if (ch != ' ' && ch != '\r' && ch != '\n') text += static_cast<char>(ch);
  text += out.tail();
  std::fclose(f);
  return text;
}

// An entry in row i and column j as the matrix reader makes it.
Element entry(int i, int j, const std::string& name, int weight = 1) {
  Element e;
  e.row_a = static_cast<NodeChar>('0' + i);
  e.col_a = static_cast<NodeChar>('0' + j);
  e.weight = static_cast<std::int16_t>(weight);
  e.name = name;
  return e;
}

void expect_value(const Table& t, const Values& v) {
  std::string text = expansion(t);
  double want = table_value(t, v);
  double got = expression_value(text, v);
  EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want))) << text;
}

// A pivot branch that merges its sign into the '+' before it and then
// turns out zero must give the '+' back: here the product after it would
// otherwise come out negated.
TEST(ExpandTest, RolledBackProductGivesItsMergedSignBack) {
  const int cells[][2] = {{9, 6}, {4, 7}, {7, 3}, {3, 3}, {8, 2}, {5, 3}, {6, 8}, {3, 5},
                          {7, 9}, {8, 9}, {5, 7}, {3, 4}, {5, 5}, {6, 9}, {6, 2}, {5, 4},
                          {2, 8}, {2, 9}, {4, 3}, {7, 5}, {8, 8}, {2, 2}};
  Table t;
  Values v;
  int k = 0;
  for (const auto& c : cells) {
    std::string name = "a" + std::to_string(k);
    v[name] = 1 + (k * 7) % 5;
    t.push_back(entry(c[0], c[1], name));
    ++k;
  }
  expect_value(t, v);
}

// Random sparse matrices, some with ideal entries, against the sum over
// common spanning trees.
TEST(ExpandTest, RandomMatricesMatchTheirValue) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    int n = 1 + static_cast<int>(rng() % 5);
    Table t;
    Values v;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        if (i != j && rng() % 3 != 0) continue;
        if (rng() % 8 == 0) {
          t.push_back(entry(i, j, "1", -1));
        } else {
          std::string name = "a" + std::to_string(i) + std::to_string(j);
          v[name] = static_cast<double>(static_cast<int>(rng() % 9) - 4);
          t.push_back(entry(i, j, name));
        }
      }
    SCOPED_TRACE(round);
    expect_value(t, v);
  }
}

}  // namespace
