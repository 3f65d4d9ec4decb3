/*
 * Feeds settings text from memory through read_settings and compares each field of the result and
 * the exact console text with a table of cases. A second test calls parse_printlist directly to
 * reach its limits on the number of names and on characters.
 */
#include "expcalc/settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace calc {
namespace {

struct Read {
  CalSettings settings;
  std::string console;
};

// Keeps the stream alive while setup reads through a pointer to its buffer. The console text is
// filled in last, once read_settings has written its messages.
Read read(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream console;
  TextInput setup{in.rdbuf()};
  Read r{read_settings(setup, console), {}};
  r.console = console.str();
  return r;
}

using Names = std::vector<std::string>;

// In the second case 20 is clamped to 16, " two" is skipped for its leading blank, and "two" uses
// up the notation line without a number, so notation keeps its default 0.
TEST(SettingsTest, NumbersAndList) {
  struct Case {
    std::string text;
    int precision, notation, lastcount;
    Names list;
    std::string console;
  } cases[] = {
      {"[precision]\n3\n[notation]\n1\n[lastcount]\n0\n[list]\nx1, x2;\n",
       3,
       1,
       0,
       {"x1", "x2"},
       ""},
      {"[p]\r\n20\r\n\r\n two\r\ntwo\r\n0\r\n\r\n[l]\r\nx;\r\n", 16, 0, 0, {"x"}, ""},
      {"-3\n2\n-1\nx;\n", 0, 2, -1, {}, ""},
      {"7\n", 7, 0, 1, {}, ""},
      {"", 5, 0, 1, {}, ""},
      {"5\n2\n0\n", 5, 2, 1, {}, ""},          // no list line
      {"5\n2\n0\n;\n", 5, 2, 1, {}, ""},       // an empty list
      {"5\n2\n4\nx;\n", 5, 2, 4, {}, ""},      // the list is not read
      {"5\n2\n99999\n", 5, 2, 32767, {}, ""},  // 16-bit
      {"5\n2\n0\n x1 ,x2;\n", 5, 2, 0, {"x2"}, "\n\n\r setup.cal: Bad identifier x1 ...\n"},
      {"5\n2\n0\nx1,x2\n", 5, 2, 0, {"x1", "x2\n"}, ""},
      {"5\n2\n0\nabcdefghijkl,x,,y;z\n",
       5,
       2,
       0,
       {"x", "y"},
       "\n\n\r setup.cal: Identifier too long: abcdefghij...\n"},
  };
  for (const Case& k : cases) {
    Read r = read(k.text);
    EXPECT_EQ(r.settings.precision, k.precision) << k.text;
    EXPECT_EQ(r.settings.notation, k.notation) << k.text;
    EXPECT_EQ(r.settings.lastcount, k.lastcount) << k.text;
    EXPECT_EQ(r.settings.printlist, k.list) << k.text;
    EXPECT_EQ(r.console, k.console) << k.text;
  }
}

// The 32 names take 119 characters, so the limit of 30 names ends the first parse, not the limit
// of 200 characters.
TEST(SettingsTest, ListTakesThirtyNames) {
  std::string text;
  Names want;
  for (int i = 1; i <= 32; ++i) {
    std::string name = std::string("n").append(std::to_string(i));
    text += name + ",";
    if (i <= 30) want.push_back(name);
  }
  std::ostringstream console;
  EXPECT_EQ(parse_printlist(text, console), want);
  // Past 200 characters nothing is read.
  EXPECT_EQ(parse_printlist(std::string(198, ' ') + "abc;", console), Names{"ab"});
}

}  // namespace
}  // namespace calc
