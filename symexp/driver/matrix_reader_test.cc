/*
 * Feeds matrix descriptions held in strings to the reader and checks three results: the bytes it
 * writes, the tables it builds, and the message and status of a refused line. The tests on
 * descriptions go through one helper that runs the reader on a temporary file and turns a fatal
 * condition into plain fields, so that accepted and refused inputs are checked the same way.
 * Refused lines are listed in tables of input and full message, line number included. The number
 * syntax and the digits of a value line are tested directly, without a file.
 */
#include "symexp/driver/matrix_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fatal.h"

namespace {

using namespace sym;

// Reads a description and returns what it wrote to the result file.
struct Read {
  // Stays default-constructed when the reader throws, because the assignment never takes place;
  // after an error only the other fields say anything.
  MatrixDescription m;
  std::string written;
  std::string error;  // the message of a fatal condition
  // -1 means that no fatal condition was raised, so a check for status 1 also fails when a bad
  // line is accepted.
  int status = -1;
};

// Catches only platform::Fatal, then reads the file back in both cases, so a test can also see
// what was written before a bad line.
Read read(const std::string& text) {
  Read r;
  std::FILE* f = std::tmpfile();
  try {
    r.m = read_matrix(text, "t.mat", f);
  } catch (const platform::Fatal& e) {
    r.error = e.message;
    r.status = e.status;
  }
  // The position after the last write serves as the size, so this must come before the rewind. The
  // rewind is also what allows a stream just written to be read.
  long size = std::ftell(f);
  r.written.resize(static_cast<std::size_t>(size));
  std::rewind(f);
  // The second resize cuts the string to the bytes really read, so a short read shows up as a text
  // mismatch and not as trailing zero bytes.
  r.written.resize(std::fread(r.written.data(), 1, r.written.size(), f));
  std::fclose(f);
  return r;
}

// Gives the four ends as one string in the order row_a, row_b, col_a, col_b. A node n is held as
// the character '0' + n, so row 3 and column 4 of an entry read "3040", with the datum '0' at the
// second and fourth place. Nodes above 9 are not digits, and the tests compare those on the field
// itself.
std::string edges(const Element& e) {
  return {static_cast<char>(e.row_a), static_cast<char>(e.row_b), static_cast<char>(e.col_a),
          static_cast<char>(e.col_b)};
}

TEST(MatrixReaderTest, LineKindsCarriedFieldsAndValueLines) {
  Read r = read(
      "a1 1 1 1 is only a title\n"
      "* comment\n"
      "\n"
      "\tskipped\n"
      "A12 3 4 1e3\n"
      "a 1 1 2\n"
      "nX 2 3\n"
      "b7 2 0.5\n"
      ".X 2 2\n"
      ".x 1 3\n"
      ".D\n"
      "a9 1 2 1234567\n"
      "a10 10 1 0.0001\n"
      "a3 1 2 \n"
      "a4 5\n"
      "bq\n"
      ".e\n"
      "a99 1 1 1\n");
  // Stops here if the reader failed, which prints its message and keeps the checks below from
  // indexing empty tables.
  ASSERT_EQ(r.error, "");
  // 1234567 keeps its seven digits: six would not read back as the value.
  EXPECT_EQ(r.written,
            "% a1 1 1 1 is only a title\r\n\r\n"
            "a12=1000;\r\na=2;\r\nb7=0.5;\r\na9=1234567;\r\na10=0.0001;\r\n"
            "a3=0.0001;\r\na4=0.0001;\r\nbq=0.0001;\r\n");
  const Table& t = r.m.master;
  // The seven are a12, a, nX, a9, a10, a3 and a4; a99 stands after `.e` and gives neither an
  // element nor a value line.
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0].name, "a12");
  EXPECT_EQ(edges(t[0]), "3040");
  EXPECT_EQ(t[1].name, "a");
  EXPECT_EQ(t[2].name, "1");
  EXPECT_EQ(t[2].weight, -1);
  EXPECT_EQ(edges(t[2]), "2030");
  // a10 is in row 10, and '0' + 10 is ':'.
  EXPECT_EQ(t[4].row_a, static_cast<NodeChar>(':'));
  EXPECT_EQ(edges(t[6]), "5020");  // row 5, column carried from a3
  ASSERT_EQ(r.m.rhs.size(), 2u);
  EXPECT_EQ(r.m.rhs[0].name, "b7");
  EXPECT_EQ(r.m.rhs[0].row, '2');
  EXPECT_EQ(r.m.rhs[1].name, "bq");  // no line end in a name that ends its line
  // `bq` has no fields of its own: its row 5 comes from a4, and its value 0.0001 goes back through
  // a4 and a3 to a10. Entries and `b` lines thus share the carried fields.
  EXPECT_EQ(r.m.rhs[1].row, '5');
  ASSERT_EQ(r.m.unknowns.size(), 2u);
  EXPECT_EQ(r.m.unknowns[0].name, "x2");
  EXPECT_EQ(r.m.unknowns[0].column, '2');
  EXPECT_EQ(r.m.unknowns[1].name, "x1");
  EXPECT_EQ(r.m.unknowns[1].column, '3');
  EXPECT_TRUE(r.m.determinant);
}

// Elements, nullors and sources between two rows: four (or two) ends of
// their own, 0 the datum, nothing carried to or from the entry lines.
TEST(MatrixReaderTest, ElementNullorAndSourceLines) {
  // a1 sets row 1, column 2 and value 7. The later a2, n3 and b4 leave fields out and must get
  // these back, although `g`, `o` and `c` lines with other nodes and values stand between them.
  Read r = read(
      "t\n"
      "a1 1 2 7\n"
      "gR 1 2 1 2 1e3\n"
      "Ggm 3 0 1 0 0.5 0\n"
      "gC 2 0 2 0 1e-12 1\n"
      "gL 0 3 0 3 2 -1\n"
      "g 0 0 0 0 3\n"
      "a2\n"
      "oX 1 2 3 0\n"
      "O 0 3 2 1 1e3\n"
      "n3\n"
      "cI 1 2 -4\n"
      "C 0 190 1e6\n"
      "b4\n"
      ".e\n");
  ASSERT_EQ(r.error, "");
  // The nullors and the ideal entry have no value line, not even the second nullor, which gives
  // the value 1e3.
  EXPECT_EQ(r.written,
            "% t\r\n\r\na1=7;\r\naR=1000;\r\nagm=0.5;\r\naC=1e-12;\r\naL=2;\r\na=3;\r\n"
            "a2=7;\r\nbI=-4;\r\nb=1e+06;\r\nb4=7;\r\n");
  // One row for each element in input order; the `c` and `b` lines add none, as they go to the
  // right-hand-side list.
  struct Want {
    const char* edges;
    int weight;
    const char* name;
    Origin origin;
    int power;
  } want[] = {
      {"1020", 1, "a1", Origin::kEntry, 0},    {"1212", 1, "aR", Origin::kElement, 0},
      {"3010", 1, "agm", Origin::kElement, 0}, {"2020", 1, "aC", Origin::kElement, 1},
      {"0303", 1, "aL", Origin::kElement, -1}, {"0000", 1, "a", Origin::kElement, 0},
      {"1020", 1, "a2", Origin::kEntry, 0},    {"1230", -1, "1", Origin::kNullor, 0},
      {"0321", -1, "1", Origin::kNullor, 0},   {"1020", -1, "1", Origin::kIdealEntry, 0},
  };
  const Table& t = r.m.master;
  ASSERT_EQ(t.size(), std::size(want));
  // The sources must match the master table in length, since the loop below reads both with one
  // index.
  ASSERT_EQ(r.m.sources.size(), std::size(want));
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(edges(t[i]), want[i].edges) << i;
    EXPECT_EQ(t[i].weight, want[i].weight) << i;
    EXPECT_EQ(t[i].name, want[i].name) << i;
    EXPECT_EQ(r.m.sources[i].origin, want[i].origin) << i;
    EXPECT_EQ(r.m.sources[i].power, want[i].power) << i;
  }
  ASSERT_EQ(r.m.rhs.size(), 3u);
  EXPECT_EQ(r.m.rhs[0].name, "bI");
  EXPECT_EQ(r.m.rhs[0].row, '1');
  EXPECT_EQ(r.m.rhs[0].row_b, '2');
  EXPECT_EQ(r.m.rhs[1].row, '0');
  // '0' + 190 is 238, which a signed 8-bit char cannot hold, hence the cast to the node type.
  EXPECT_EQ(r.m.rhs[1].row_b, static_cast<NodeChar>('0' + 190));
  EXPECT_EQ(r.m.rhs[2].row, '1');  // carried from a2 across the c lines
  EXPECT_EQ(r.m.rhs[2].row_b, '0');
}

TEST(MatrixReaderTest, ElementNullorAndSourceLinesRejected) {
  auto in_line = [](const std::string& what) {
    return "\n         " + what + " in line 3 of t.mat file!\n";
  };
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      // Nothing is carried: every field but the power and a nullor's value
      // is needed.
      {"gR 1 2 1 2", in_line("Missing value")},
      {"gR 1 2 1", in_line("Missing node number")},
      {"gR", in_line("Missing node number")},
      {"oX 1 2 3", in_line("Missing node number")},
      {"cI 1 2", in_line("Missing value")},
      {"cI 1", in_line("Missing node number")},
      {"gR 1 2 1 191 5", in_line("Node 191 is not a number from 0 to 190")},
      {"gR 1 -1 1 2 5", in_line("Node -1 is not a number from 0 to 190")},
      {"oX 1 2 3 x", in_line("Node x is not a number from 0 to 190")},
      {"cI 1 2.0 3", in_line("Node 2.0 is not a number from 0 to 190")},
      {"gR 1 2 1 0002 5", in_line("Node 0002 is not a number from 0 to 190")},
      {"gR 1 2 1 2 1k", in_line("Value 1k is not a number (write a number such as 1e-3 for 1m)")},
      {"oX 1 2 3 0 1k", in_line("Value 1k is not a number (write a number such as 1e-3 for 1m)")},
      {"cI 1 2 inf", in_line("Value inf is not a number (write a number such as 1e-3 for 1m)")},
      {"gR 1 2 1 2 5 10", in_line("Power 10 is not a whole number from -9 to 9")},
      {"gR 1 2 1 2 5 0.5", in_line("Power 0.5 is not a whole number from -9 to 9")},
      {"gR 1 2 1 2 5 -", in_line("Power - is not a whole number from -9 to 9")},
      {"gR 1 2 1 2 5 s", in_line("Power s is not a whole number from -9 to 9")},
      {"gR 1 2 1 2 5 1 x", in_line("Token x after the last field")},
      {"oX 1 2 3 0 1 2", in_line("Token 2 after the last field")},
      {"cI 1 2 3 4", in_line("Token 4 after the last field")},
      {"g1234567890 1 2 1 2 5", in_line("Name 1234567890 is longer than 9 characters")},
  };
  for (const Case& c : cases) {
    // The valid a1 line comes first so that a row, a column and a value are there to be carried.
    // The "Missing" messages then show that these lines refuse to use them. It also makes the
    // tested line number 3.
    Read r = read("t\na1 1 1 1\n" + c.line + "\n");
    EXPECT_EQ(r.error, c.message) << c.line;
    EXPECT_EQ(r.status, 1) << c.line;
  }
  std::string many = "t\n";
  for (int i = 0; i < 250; ++i) many += "gR 1 2 1 2 1\noX 1 0 2 0\n";
  EXPECT_EQ(read(many + "a 1 1 1\n").error,
            "\n         Too many coefficients and ideal entries (more than 500) in line 502 of "
            "t.mat file!\n");
  many = "t\n";
  for (int i = 0; i < 100; ++i) many += "cI 1 2 1\nb 1 1\n";
  EXPECT_EQ(read(many + "c 1 0 1\n").error,
            "\n         Too many right-hand-side entries (more than 200) in line 202 of "
            "t.mat file!\n");
}

TEST(MatrixReaderTest, LongTitleContinuesAsTheFirstLine) {
  // The first 99 characters are taken as the title. The rest begins with '*' and is passed over as
  // a comment. Only one line end follows the title here, where a short title gets two.
  std::string title(99, 'T');
  Read r = read(title + "*rest of the title\na1 1 1 1\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.written, "% " + title + "\r\na1=1;\r\n");
}

TEST(MatrixReaderTest, OnlyAThousandLinesAfterTheTitle) {
  std::string text = "t\n";
  for (int i = 0; i < 999; ++i) text += "*\n";
  Read r = read(text + "a1 1 1 1\na2 2 2 2\n");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.m.master.size(), 1u);
  EXPECT_EQ(r.m.master[0].name, "a1");
}

TEST(MatrixReaderTest, RejectedLines) {
  auto many = [](const std::string& line, int n) {
    std::string s = "t\n";
    for (int i = 0; i < n; ++i) s += line;
    return s;
  };
  auto in_line = [](const std::string& what, int n) {
    return "\n         " + what + " in line " + std::to_string(n) + " of t.mat file!\n";
  };
  auto not_a_number = [&](const std::string& token, int n) {
    return in_line("Value " + token + " is not a number (write a number such as 1e-3 for 1m)", n);
  };
  // Pieces are 99 characters long. The '*' with 120 dashes splits into '*' with 98 dashes, a
  // comment, and 22 dashes, which are refused as a line of their own. `n1 1` gives no column and
  // nothing came before it, so the message speaks of column 0. The tab and the control character
  // each appear as '?' in the quoted line.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"t\n a1 1 1 1\n", "\n         Cannot execution t.mat file! (line 2: \" a1 1 1 1\")\n"},
      {"t\n*\n.q\n", "\n         Cannot execution t.mat file! (line 3: \".q\")\n"},
      {"t\nz\x01\tz\n", "\n         Cannot execution t.mat file! (line 2: \"z??z\")\n"},
      // A line longer than a piece counts once: its pieces share its number,
      // and each is read as a line of its own.
      {"t\n" + std::string(150, '*') + "\nz\n",
       "\n         Cannot execution t.mat file! (line 3: \"z\")\n"},
      {"t\n*" + std::string(120, '-') + "\n",
       "\n         Cannot execution t.mat file! (line 2: \"" + std::string(22, '-') + "\")\n"},
      {"t\na1 0 1 1\n", in_line("Row or column 0 is outside 1 to 190", 2)},
      {"t\na1 1 0 1\n", in_line("Row or column 0 is outside 1 to 190", 2)},
      {"t\nb1 0 1\n", in_line("Row or column 0 is outside 1 to 190", 2)},
      {"t\n.x1 0\n", in_line("Row or column 0 is outside 1 to 190", 2)},
      {"t\nn1 1\n", in_line("Row or column 0 is outside 1 to 190", 2)},
      {"t\na1 191 1 1\n", in_line("Row or column 191 is outside 1 to 190", 2)},
      {"t\na1234567890 1 1 1\n", in_line("Name 1234567890 is longer than 9 characters", 2)},
      {many("a 1 1 1\n", 501),
       in_line("Too many coefficients and ideal entries (more than 500)", 502)},
      {many("b 1 1\n", 201), in_line("Too many right-hand-side entries (more than 200)", 202)},
      {many(".x1 1\n", 201), in_line("Too many unknowns (more than 200)", 202)},
      // Values as circuit people write them are no numbers here.
      {"t\na1 1 1 1m\n", not_a_number("1m", 2)},
      {"t\na1 1 1 2\nb1 1 100n\n", not_a_number("100n", 3)},
      {"t\na1 1 1 2k2\n", not_a_number("2k2", 2)},
      {"t\nn1 1 1 1k\n", not_a_number("1k", 2)},  // an ideal entry's value is carried
      {"t\na1 1 1 1e\n", not_a_number("1e", 2)},
      {"t\na1 1 1 .\n", not_a_number(".", 2)},
      {"t\na1 1 1 -\n", not_a_number("-", 2)},
      {"t\na1 1 1 0x10\n", not_a_number("0x10", 2)},
      {"t\na1 1 1 inf\n", not_a_number("inf", 2)},
      {"t\na1 1 1 1,5\n", not_a_number("1,5", 2)},
      {"t\na1 1 1 1e99999\n", in_line("Value 1e99999 is too large", 2)},
  };
  for (const Case& c : cases) {
    Read r = read(c.text);
    // Some inputs run to hundreds of lines, so a failure shows just the first 40 characters.
    EXPECT_EQ(r.error, c.message) << c.text.substr(0, 40);
    EXPECT_EQ(r.status, 1);
  }
  // The reader has written what came before the bad line; the driver then
  // keeps it from becoming a result.
  Read r = read("t\na1 1 1 3\n?\n");
  EXPECT_EQ(r.written, "% t\r\n\r\na1=3;\r\n");
}

TEST(MatrixReaderTest, ValueTokensInDecimalSyntax) {
  for (const char* ok : {"1", "-2", "+3", "1.", ".5", "-.5", "1e3", "1E-3", "2.5e+06", "007"})
    EXPECT_TRUE(is_decimal_number(ok)) << ok;
  // The C library's strtold would take "nan" and the leading 1 of "1m"; the syntax check has to
  // refuse both, and also the trailing blank in "1 ".
  for (const char* bad : {"", "+", "e3", "1e", "1e+", "1..2", "1m", "1 ", "nan", "1e3.5"})
    EXPECT_FALSE(is_decimal_number(bad)) << bad;
}

// Value lines keep every digit of the value read, and only as many as it
// takes: six when six read back as the value, as "%Lg" writes them.
TEST(MatrixReaderTest, ValueTextReadsBackAsTheValue) {
  // Six digits would turn 1234567 into 1.23457e+06, which reads back as 1234570, so a seventh is
  // added; 1e6 is exact with six and keeps its exponent form. The 20 digits expected for
  // 3.14159265358979323846 rest on a long double with a 64-bit significand.
  struct Case {
    const char* token;
    const char* text;
  } cases[] = {
      {"2", "2"},
      {"0.5", "0.5"},
      {"1e3", "1000"},
      {"1e-7", "1e-07"},
      {"0.0001", "0.0001"},
      {"123456", "123456"},
      {"1234567", "1234567"},
      {"12345678", "12345678"},
      {"1e6", "1e+06"},
      {"1.5e6", "1.5e+06"},
      {"-0.001", "-0.001"},
      {"0.000454545454", "0.000454545454"},
      {"3.14159265358979323846", "3.1415926535897932385"},
      {"0.1", "0.1"},
      {"-0", "-0"},
  };
  for (const Case& c : cases) {
    long double v = std::strtold(c.token, nullptr);
    std::string text = value_text(v);
    EXPECT_EQ(text, c.text) << c.token;
    // Compares values, and -0 equals 0 here, so only the text check above notices a lost sign of
    // zero.
    EXPECT_EQ(std::strtold(text.c_str(), nullptr), v) << c.token;
  }
}

}  // namespace
