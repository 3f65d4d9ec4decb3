#include "expcalc/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expcalc/operand.h"
#include "platform/fatal.h"

namespace calc {
namespace {

// The statements of text read into a table, as the driver reads them after
// the header line.
struct Evaluated {
  IdentTable table;
  std::string console;
  std::optional<platform::Fatal> fatal;
};

std::uint64_t plenty_of_memory() { return 1u << 30; }

void evaluate_text(const std::string& text, Evaluated& e, int max_depth = kMaxDepth) {
  std::istringstream in(text);
  std::ostringstream console;
  e.table.free_memory = plenty_of_memory;
  Reader r;
  r.input.source = in.rdbuf();
  r.table = &e.table;
  r.console = &console;
  r.max_depth = max_depth;
  r.lines_done = 0;  // no header line: line numbers are those of text
  try {
    tabgrow(e.table, console);
    nextline(r);
    statements(r);
  } catch (const platform::Fatal& f) {
    e.fatal = f;
  }
  e.console = console.str();
}

bool same(long double a, long double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

::testing::AssertionResult defines(const std::string& text, const std::string& name, Complex want) {
  Evaluated e;
  evaluate_text(text, e);
  if (e.fatal) return ::testing::AssertionFailure() << "fatal: " << e.fatal->message;
  const Ident* got = find_newest(e.table, name);
  if (!got) return ::testing::AssertionFailure() << name << " not defined";
  if (same(got->value.re, want.re) && same(got->value.im, want.im)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << name << " = (" << static_cast<double>(got->value.re)
                                       << ", " << static_cast<double>(got->value.im) << ")";
}

TEST(ReaderTest, ValuesAndGrouping) {
  const std::string abc = "a=2;b=3;c=5;ab=7;aR=11;";
  const long double a = 2, b = 3, c = 5;
  struct Case {
    std::string text, name;
    Complex want;
  } cases[] = {
      {"aR1=1e+06;", "aR1", {1e6L, 0}},
      {"aR1=2.5e-05;", "aR1", {2.5e-05L, 0}},
      {"a1=-5;", "a1", {-5, 0}},
      {abc + "x=a-b-c;", "x", {(a - b) - c, 0}},
      {abc + "x=a-b*c;", "x", {a - b * c, 0}},
      {abc + "x=a/b*c;", "x", {a / (b * c), 0}},
      {abc + "x=a/b/c;", "x", {a / (b / c), 0}},
      {abc + "x=a/b+c;", "x", {a / b + c, 0}},
      {abc + "x=a/(b)*c;", "x", {a / b * c, 0}},
      {abc + "x=a*b/c*a;", "x", {(a * b) / (c * a), 0}},
      {abc + "x=-(a+b)*c;", "x", {-((a + b) * c), 0}},
      {abc + "x=2*-a;", "x", {-4, 0}},
      {abc + "x=a*+b;", "x", {6, 0}},
      {abc + "x=a*b(c);", "x", {30, 0}},
      {abc + "x=(a)(b);", "x", {3, 0}},
      {abc + "x=a b;", "x", {7, 0}},
      {abc + "x=a\nb;", "x", {7, 0}},
      {abc + "x=a*\n\n  -b;", "x", {-6, 0}},
      {"x=5j;", "x", {0, 5}},
      {"x=0.0;", "x", {0, 0}},
      {"x=;", "x", {0, 0}},
      {"=4;", "", {4, 0}},
      {abc + "x=a+b", "x", {5, 0}},
      {abc + "x=a;x=x+1;", "x", {3, 0}},
      {"% a comment\nx=4;% another\n", "x", {4, 0}},
      {"a=1;;b=2;", ";b", {2, 0}},
      {abc + "det=a;\nx=\n(  \n  b*c  \n\n-a\n)/det\n;\n", "x", {(b * c - a) / a, 0}},
      {"z=1+2j;w=z*z;", "w", {-3, 4}},
      {"z=1+2j;w=z/(3-4j);", "w", {-0.2L, 0.4L}},
      // Numbers may have 40 characters, as symexp's value lines need.
      {"x=0.0002127659574468085;", "x", {0.0002127659574468085L, 0}},
      {"x=-1.23456789012345678901e-4000;", "x", {-1.23456789012345678901e-4000L, 0}},
      // An exponent sign after 40 characters takes the token past the
      // limit, and it then has none.
      {"x=100000000000000000000000000000000000000e+00000000000000000000000000000000000000001;",
       "x",
       {1e39L, 0}},
  };
  for (const Case& k : cases) {
    EXPECT_TRUE(defines(k.text, k.name, k.want)) << k.text;
  }
}

TEST(ReaderTest, DefinitionsInOrderAndNewestWins) {
  Evaluated e;
  evaluate_text("x=1;y=2;x=x+y;\nq", e);  // a name begun at the end is dropped
  ASSERT_FALSE(e.fatal);
  ASSERT_EQ(e.table.count, 3u);
  EXPECT_EQ(entry(e.table, 1).name, "x");
  EXPECT_EQ(entry(e.table, 3).value.re, 3);
  EXPECT_EQ(find_newest(e.table, "x")->value.re, 3);
}

TEST(ReaderTest, ErrorMessages) {
  const std::string ab = "a=2;b=3;aR=1;\n";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"x+y=1;", "\n\n\rBad character in identifier '+' \n"},
      {ab + "x=a);", "\n\n\rBad character in identifier ')' \n"},
      {"abcdefghijk=1;", "\n\n\r abcdefghij... - identifier too long \n"},
      {ab + "x=a=b;", "\n\n\r Bad character in expression: 'a=' \n"},
      {ab + "x=a(b);",
       "\n\n\rSign missing before the begin parenthesis: '+','-','*' or '/' : a( \n"},
      {"x=abcdefghijklmnopqrstu;", "\n\n\r Identifier too long: abcdefghijklmnopqrs...\n"},
      {"x=12345678901234567890123456789012345678e+5;",
       "\n\n\rIdentifier too long: 12345678901234567890123456789012345678e+...\n"},
      {"x=12345678901234567890123456789012345678123;",
       "\n\n\r Identifier too long: 123456789012345678901234567890123456781...\n"},
      {ab + "x=a*12345678901234567890123456789012345678123;",
       "\n\n\r Identifier too long 1234567890123456789012345678901234567812...\n"},
      {ab + "x=a*abcdefghijklmnopqrstu;", "\n\n\r Identifier too long abcdefghijklmnopqrst...\n"},
      {ab + "x=a*", "\n\n\r Bad end of expression past '*'"},
      {ab + "x=a*\n  \n", "\n\n\r Bad end of expression past '*'"},
      {ab + "x=a*-", "\n\n\r Bad end of expression past '*' "},
      {ab + "x=a*b", "\n\n\r Bad end of expression past '*' "},
      {ab + "x=a*b*", "\n\n\r Bad end of expression past '*' "},
      {"x=zz;", "\n\n\r Not defined identifier zz \n"},
      {ab + "x=a%b;", "\n\n\r Not defined identifier a%b \n"},
      {"x=abcdefghijklmnopqrse+bcdefghijklmnopqrstu;",
       "\n\n\r Not defined identifier abcdefghijklmnopqrse \n"},
  };
  for (const Case& k : cases) {
    Evaluated e;
    evaluate_text(k.text, e);
    ASSERT_TRUE(e.fatal) << k.text;
    EXPECT_EQ(e.fatal->message, k.message) << k.text;
    EXPECT_EQ(e.fatal->status, 1);
  }
}

TEST(ReaderTest, LongLinesComeInPiecesAndCrLfReadsAsLf) {
  // A comment ends with its 999-character piece; the rest of the line is read.
  std::string comment = "%" + std::string(998, 'c');
  EXPECT_TRUE(defines(comment + "x=5;\r\ny=x*3;\r\n", "y", {15, 0}));
  EXPECT_TRUE(defines("x=1;\r\n" + comment + "x=5;\r\n", "x", {5, 0}));
  // A byte 26 ends the file.
  EXPECT_TRUE(defines("x=1;\x1ax=2;", "x", {1, 0}));
}

// The values the definitions of a table would take, computed from a random
// expression tree by the usual precedence rules with the evaluator's one
// peculiarity: the right operand of '/' is the whole product chain after it.
struct Oracle {
  std::mt19937 rng;
  std::vector<std::pair<std::string, Complex>> names;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // factor := name | number | '(' expr ')'
  std::string factor(int depth, Complex& v) {
    int kind = depth > 0 ? pick(3) : pick(2);
    if (kind == 0) {
      const auto& n = names[pick(static_cast<int>(names.size()))];
      v = n.second;
      return n.first;
    }
    if (kind == 1) {
      int k = 1 + pick(40);
      v = {k / 4.0L, 0};
      return std::to_string(k / 4) + "." + std::to_string(k % 4 * 25);
    }
    std::string inner = expr(depth - 1, v);
    return "(" + inner + ")";
  }
  // term := factor { '*' [sign] factor | '/' '(' expr ')' } [ '/' term ]
  // A group right after '/' is the whole divisor and the chain goes on;
  // any other divisor is the whole term that follows.
  std::string term(int depth, Complex& v, bool group_first = true) {
    std::string text = factor(group_first ? depth : 0, v);
    for (;;) {
      int step = pick(5);
      if (step == 0) {
        int sign = pick(3);
        if (sign == 2) v = negate(v);
        Complex f;
        std::string ft = factor(depth, f);
        v = mul(v, f);
        text += std::string("*") + (sign == 0 ? "" : sign == 1 ? "+" : "-") + ft;
      } else if (step == 1 && depth > 0) {
        Complex g;
        std::string gt = expr(depth - 1, g);
        v = div(v, g);
        text += "/(" + gt + ")";
      } else if (step == 2) {
        Complex t;
        std::string tt = term(depth, t, false);
        v = div(v, t);
        return text + "/" + tt;
      } else {
        return text;
      }
    }
  }
  // expr := [sign] term { sign term }
  std::string expr(int depth, Complex& v) {
    std::string text;
    int lead = pick(3);
    v = {};
    Complex t;
    std::string tt = term(depth, t);
    if (lead == 0) {
      v = t;
    } else {
      v = lead == 1 ? add(v, t) : sub(v, t);
      text = lead == 1 ? "+" : "-";
    }
    text += tt;
    while (pick(2) == 0) {
      bool plus = pick(2) == 0;
      std::string more = term(depth, t);
      v = plus ? add(v, t) : sub(v, t);
      text += (plus ? "+" : "-") + more;
    }
    return text;
  }
};

// Blanks, line ends and empty lines put anywhere carry no meaning.
std::string scatter_blanks(const std::string& text, std::mt19937& rng) {
  const char* fillers[] = {" ", "  ", "\n", " \n\n  ", "\r\n"};
  std::string out;
  for (char c : text) {
    if (rng() % 4 == 0) out += fillers[rng() % 5];
    out += c;
  }
  return out;
}

TEST(ReaderTest, MatchesPrecedenceOracleWithBlanksAnywhere) {
  Oracle o{std::mt19937(20240611), {}};
  std::string defs = "ab=3;cd=-1.5;fg=0.25;hk=2+1j;mn=-4j;";
  o.names = {
      {"ab", {3, 0}}, {"cd", {-1.5L, 0}}, {"fg", {0.25L, 0}}, {"hk", {2, 1}}, {"mn", {0, -4}}};
  for (int i = 0; i < 400; ++i) {
    Complex want;
    std::string text = o.expr(3, want);
    std::string file = defs + "x=" + scatter_blanks(text, o.rng) + ";\n";
    ASSERT_TRUE(defines(file, "x", want)) << text << "\n---\n" << file;
  }
}

TEST(ReaderTest, TableGrowsInBlocksAndReportsFreeMemory) {
  std::string text;
  for (int i = 1; i <= 3801; ++i) text += "v=" + std::to_string(i) + ";\n";
  Evaluated e;
  e.table.free_memory = [] { return std::uint64_t{123456}; };
  std::istringstream in(text);
  std::ostringstream console;
  Reader r;
  r.input.source = in.rdbuf();
  r.table = &e.table;
  r.console = &console;
  tabgrow(e.table, console);
  nextline(r);
  statements(r);
  const std::string line = "\n\r Memory Area is available - 123456 \n";
  EXPECT_EQ(console.str(), line + line);  // at definitions 1901 and 3801
  ASSERT_EQ(e.table.count, 3801u);
  EXPECT_EQ(e.table.blocks.size(), 3u);
  for (std::size_t k : {1u, 1900u, 1901u, 3800u, 3801u}) {
    EXPECT_EQ(entry(e.table, k).value.re, static_cast<long double>(k));
  }
  EXPECT_EQ(find_newest(e.table, "v")->value.re, 3801);
}

TEST(ReaderTest, FreeMemoryLimits) {
  std::ostringstream console;
  IdentTable low;
  low.free_memory = [] { return kFirstBlockMemory - 1; };
  try {
    tabgrow(low, console);
    FAIL() << "the first block needs 58500 free bytes";
  } catch (const platform::Fatal& f) {
    EXPECT_EQ(f.message, "\n\r Insufficient memory !!! \n");
    EXPECT_EQ(f.status, 1);
  }
  IdentTable huge;
  huge.free_memory = [] { return std::uint64_t{5} << 30; };
  tabgrow(huge, console);
  huge.count = huge.capacity;
  tabgrow(huge, console);
  EXPECT_EQ(console.str(), "\n\r Memory Area is available - 4294967295 \n");
}

TEST(ReaderTest, NestingBeyondTheLimitIsFatal) {
  // A group is one level; a group after '*' is two (the operand of '*',
  // then the group), as is a '+' and its operand inside a group.
  auto nested = [](const std::string& open, int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += open;
    return "a=2;x=" + body + "a" + std::string(n, ')') + ";";
  };
  struct Case {
    std::string open;
    int deepest;  // the most groups within 51 levels
  } cases[] = {{"(", 50}, {"a*(", 25}, {"a+(", 25}, {"a*-(", 25}};
  for (const Case& k : cases) {
    Evaluated ok;
    evaluate_text(nested(k.open, k.deepest), ok, 51);
    EXPECT_FALSE(ok.fatal) << k.open;
    Evaluated deep;
    evaluate_text(nested(k.open, k.deepest + 1), deep, 51);
    ASSERT_TRUE(deep.fatal) << k.open;
    EXPECT_EQ(deep.fatal->message, "\n\n\r Expression nested too deeply \n");
    EXPECT_EQ(deep.fatal->status, 1);
  }
}

// A token that begins with a letter (or anything but a digit or a point) is
// a name, whole: a sign ends it and a trailing j is part of it. One that
// begins with a digit or a point is a number, whole, with at most one
// trailing j; anything after the number is an error that names the line on
// which the statement begins.
TEST(ReaderTest, TokenRule) {
  const std::string names = "aCbe=2;aCmu=3;aG2=5;aG2j=7;aR=11;_e=13;0=17;\n";
  struct Case {
    std::string text;
    Complex want;         // the value of x, when message is empty
    std::string message;  // else the fatal message
  } cases[] = {
      // Names with an e before a sign, in a sum and in a product chain.
      {"x=aCbe+aCmu;", {5, 0}, ""},
      {"x=aCbe-aCmu;", {-1, 0}, ""},
      {"x=2*aCbe+aCmu;", {7, 0}, ""},
      {"x=2*aCbe\n-aCmu;", {1, 0}, ""},
      {"x=_e+1;", {14, 0}, ""},
      {"x=aRe+aCmu;", {}, "\n\n\r Not defined identifier aRe \n"},
      // Names that end in j.
      {"x=aG2j;", {7, 0}, ""},
      {"x=3*aG2j;", {21, 0}, ""},
      {"x=aRj;", {}, "\n\n\r Not defined identifier aRj \n"},
      {"x=3*aRj;", {}, "\n\n\r Not defined identifier aRj \n"},
      // Numbers, zero included, are never looked up.
      {"x=0;", {0, 0}, ""},
      {"x=0j;", {0, 0}, ""},
      {"x=0e5;", {0, 0}, ""},
      {"x=0.0e-7j;", {0, 0}, ""},
      {"x=1e-5000;", {0, 0}, ""},
      {"x=2*0j;", {0, 0}, ""},
      {"x=6.28e-4j;", {0, 6.28e-4L}, ""},
      {"x=.5+5.;", {5.5L, 0}, ""},
      {"x=1E+2*25e-2;", {25, 0}, ""},
      // A number's exponent sign after blanks and line ends.
      {"x=2e +1;", {20, 0}, ""},
      {"x=25e\n-1+aR;", {13.5L, 0}, ""},
      {"x=aR*5e\n -1;", {5.5L, 0}, ""},
      // Characters after the number, in the main loop and after '*'.
      {"x=6.28e-4i;", {}, "\n\n\r Bad number 6.28e-4i in the statement that begins on line 2 \n"},
      {"x=2R;", {}, "\n\n\r Bad number 2R in the statement that begins on line 2 \n"},
      {"x=aR*2R;", {}, "\n\n\r Bad number 2R in the statement that begins on line 2 \n"},
      {"x=aR*2R(aR);", {}, "\n\n\r Bad number 2R in the statement that begins on line 2 \n"},
      {"x=1e+aR;", {}, "\n\n\r Bad number 1e+aR in the statement that begins on line 2 \n"},
      {"x=1e;", {}, "\n\n\r Bad number 1e in the statement that begins on line 2 \n"},
      {"x=1jj;", {}, "\n\n\r Bad number 1jj in the statement that begins on line 2 \n"},
      {"x=1J;", {}, "\n\n\r Bad number 1J in the statement that begins on line 2 \n"},
      {"x=..;", {}, "\n\n\r Bad number .. in the statement that begins on line 2 \n"},
      {"x=0x10;", {}, "\n\n\r Bad number 0x10 in the statement that begins on line 2 \n"},
      {"x=2 R;", {}, "\n\n\r Bad number 2R in the statement that begins on line 2 \n"},
      // The line is the one on which the statement's name stands, counted
      // over empty lines and over a line read in pieces.
      {"\n" + std::string(1500, ' ') + "y=1;\n\n\nx\n=\naR+\n2R;",
       {},
       "\n\n\r Bad number 2R in the statement that begins on line 6 \n"},
      {"y=1;=\n2R;", {}, "\n\n\r Bad number 2R in the statement that begins on line 2 \n"},
  };
  for (const Case& k : cases) {
    std::string text = names + k.text;
    if (k.message.empty()) {
      EXPECT_TRUE(defines(text, "x", k.want)) << k.text;
      continue;
    }
    Evaluated e;
    evaluate_text(text, e);
    ASSERT_TRUE(e.fatal) << k.text;
    EXPECT_EQ(e.fatal->message, k.message) << k.text;
    EXPECT_EQ(e.fatal->status, 1) << k.text;
  }
}

}  // namespace
}  // namespace calc
