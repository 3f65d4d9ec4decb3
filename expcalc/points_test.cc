/*
 * Checks the table reader from both sides: good cells must match, bit for bit, what the ordinary
 * statement reader defines for the same text, and bad tables must give exact messages. Tables come
 * from strings under the fixed file name p.tsv, which the expected messages repeat.
 */
#include "expcalc/points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "expcalc/ident_table.h"
#include "expcalc/reader.h"
#include "platform/fatal.h"

namespace calc {
namespace {

PointsTable read(const std::string& text) {
  std::istringstream in(text);
  return read_points(in, "p.tsv");
}

// What a normal run defines for NAME=TEXT;.
Complex statement_value(const std::string& text) {
  // Goes through read_statements and a real table, a different route from cell_value, which calls
  // the evaluator directly with no names.
  std::istringstream in("x=" + text + ";\n");
  std::ostringstream console;
  IdentTable table;
  table.free_memory = [] { return std::uint64_t{1} << 30; };
  read_statements(TextInput{in.rdbuf()}, table, console, kMaxDepth);
  // The result is dereferenced unchecked, so text must be a valid expression that defines x.
  return find_newest(table, "x")->value;
}

// The table mixes LF and CR LF ends, an empty line, and blanks around and inside cells.
TEST(PointsTest, CellsAreValuesOfStatements) {
  PointsTable t = read(
      "aC1\taL\n"
      "1e-3\t6.2831853e-4j\r\n"
      "\n"
      "1.5e-3+2.5e-4j\t-3.1e-2j\n"
      " 0 \t-(2 + 3j)/4\n");
  ASSERT_EQ(t.names, (std::vector<std::string>{"aC1", "aL"}));
  ASSERT_EQ(t.points(), 3u);
  EXPECT_EQ(t.lines, (std::vector<std::size_t>{2, 4, 5}));
  const char* texts[] = {"1e-3",     "6.2831853e-4j", "1.5e-3+2.5e-4j",
                         "-3.1e-2j", " 0 ",           "-(2 + 3j)/4"};
  for (std::size_t i = 0; i < 6; ++i) {
    Complex want = statement_value(texts[i]);
    // Two names per row: text 3, for example, is point 1, column 1.
    Complex got = t.value(i / 2, i % 2);
    // An x87 long double keeps its value in 10 bytes and the rest is padding, which may differ.
    // Comparing bytes also tells -0 from +0, which == does not.
    EXPECT_EQ(std::memcmp(&got.re, &want.re, 10), 0) << texts[i];
    EXPECT_EQ(std::memcmp(&got.im, &want.im, 10), 0) << texts[i];
  }
  // The real part of -3.1e-2j is 0 - 0, +0; of -(2+3j)/4 it is negative.
  EXPECT_FALSE(std::signbit(t.value(1, 1).re));
  EXPECT_EQ(t.value(2, 1).re, -0.5L);
}

// Each text holds one fault, and the whole message is compared, so a change of wording in the
// evaluator's errors shows up here as well. The text with a zero byte is given its length, 5,
// because a plain literal would end at that byte.
TEST(PointsTest, Faults) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"", "p.tsv:1: the first line names no value lines\n"},
      {"\n1\n", "p.tsv:1: the first line names no value lines\n"},
      {"a\t\tb\n", "p.tsv:1: an empty name in column 2\n"},
      {"a\tb\ta\n", "p.tsv:1: the name a twice\n"},
      {"a\tb\n1\t2\n3\n", "p.tsv:3: 1 cells, but the first line names 2\n"},
      {"a\tb\n1\t2\t3\n", "p.tsv:2: 3 cells, but the first line names 2\n"},
      {"a\tb\n1\t \n", "p.tsv:2: column 2 (b): an empty cell\n"},
      {"a\n1e-3x\n", "p.tsv:2: column 1 (a): '1e-3x' is not a value: Bad number 1e-3x\n"},
      {"a\naG1*2\n",
       "p.tsv:2: column 1 (a): 'aG1*2' is not a value: a cell holds no names (aG1)\n"},
      {"a\n1;2\n", "p.tsv:2: column 1 (a): '1;2' is not a value: a ';' inside the cell\n"},
      {"a\n1)\n", "p.tsv:2: column 1 (a): '1)' is not a value: a ')' without its '('\n"},
      {"a\n1=2\n",
       "p.tsv:2: column 1 (a): '1=2' is not a value: Bad character in expression: '1='\n"},
      {"a\n2(3)\n",
       "p.tsv:2: column 1 (a): '2(3)' is not a value: Sign missing before the begin parenthesis: "
       "'+','-','*' or '/' : 2(\n"},
      {"a\n1\x1a\n", "p.tsv:2: control character 26 in the line\n"},
      {std::string("a\n1\0\n", 5), "p.tsv:2: control character 0 in the line\n"},
  };
  for (const Case& k : cases) {
    try {
      read(k.text);
      // Reached only when read returns without throwing; otherwise a table wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << "accepted: " << k.text;
    } catch (const platform::Fatal& f) {
      EXPECT_EQ(f.message, k.message) << k.text;
      EXPECT_EQ(f.status, 1);
    }
  }
}

}  // namespace
}  // namespace calc
