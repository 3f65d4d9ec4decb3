/*
 * Checks the bytes written for small matrix descriptions. The helper reads a description, which
 * puts the header and value lines into a temporary file, then appends the sections and closing
 * blanks through one stream and reads the file back. The tests compare that text with literals or,
 * for a long expression, check its line breaks.
 */
#include "symexp/driver/result_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "symexp/driver/settings.h"
#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/output_stream.h"

namespace {

using namespace sym;

const std::string kBlankLine = std::string(70, ' ') + "\r\n";
// Lines pulled back by rollbacks during the last result_file().
std::int64_t last_pulled = 0;

// Reads a matrix description and writes its whole result file, under the
// given setup.sym text (default: all splits at two to five nodes off).
std::string result_file(const std::string& mat, const std::string& setup = "") {
  std::FILE* f = std::tmpfile();
  StringSink console;
  OutputStream out(f, console);
  MatrixDescription m = read_matrix(mat, "t.mat", f);
  Expansion x(out, settings::parse(setup));
  write_sections(m, x);
  out.write_closing_blanks();
  std::fflush(f);
  // The position after the closing blanks gives the length, so it is taken before the rewind.
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  last_pulled = out.pulled_lines();
  std::fclose(f);
  return s;
}

// By hand, det is 2*3-1*1 = 5 and the numerator, with b1 and b2 in column 1, is 5*3-1*6 = 9. The
// determinant appears without a .d line because the unknown divides by it.
TEST(ResultFileTest, WorkedExample) {
  std::string got = result_file(
      "Example\na11 1 1 2\na12 1 2 1\na21 2 1 1\na22 2 2 3\nb1 1 5\nb2 2 6\n.x1 1\n.e\n");
  EXPECT_EQ(got,
            "% Example\r\n\r\na11=2;\r\na12=1;\r\na21=1;\r\na22=3;\r\nb1=5;\r\nb2=6;\r\n"
            "\r\ndet= \r\n a11*a22-a12*a21;\r\nx1= \r\n(\r\n-a12*b2+a22*b1\r\n)/det\r\n;" +
                kBlankLine);
}

TEST(ResultFileTest, LengthCountsExpressionTextOnly) {
  std::FILE* f = std::tmpfile();
  StringSink console;
  OutputStream out(f, console);
  MatrixDescription m = read_matrix(
      "Example\na11 1 1 2\na12 1 2 1\na21 2 1 1\na22 2 2 3\nb1 1 5\nb2 2 6\n.x1 1\n.e\n", "t.mat",
      f);
  Expansion x(out, SplitSettings{});
  write_sections(m, x);
  // 15 characters of a11*a22-a12*a21 plus 14 of -a12*b2+a22*b1; the blank before the determinant,
  // the openings and the closings are not in the sum.
  EXPECT_EQ(out.length(), 29);
  EXPECT_EQ(console.text(), "\ndet\nx1");
  std::fclose(f);
}

// In the ideal case only the product that holds n12 survives, so a11*a22 vanishes and -a21 is
// left. In the lost-node case, dropping column 2 leaves just a33 at 1 1, so node 2 is gone and the
// parentheses stay empty.
TEST(ResultFileTest, SmallCases) {
  struct Case {
    const char* what;
    std::string mat;
    std::string sections;  // what follows the header and value lines
  } cases[] = {
      {"two by two", "t\na11 1 1 1\na12 1 2 1\na21 2 1 1\na22 2 2 1\n.d\n",
       "\r\ndet= \r\n a11*a22-a12*a21;"},
      {"zero determinant", "t\na11 1 1 1\na12 1 2 1\n.d\n", "\r\ndet= \r\n  0\r\n;"},
      {"neither request", "t\na11 1 1 1\n", ""},
      {"one by one", "t\na7 3 3 1\n.d\n", "\r\ndet= \r\n a7;"},
      {"ideal entry takes the factor 1", "t\na11 1 1 1\nn12 1 2\na21 2 1 1\na22 2 2 1\n.d\n",
       "\r\ndet= \r\n -a21;"},
      {"numerator whose table loses a node", "t\na11 1 2 1\na22 2 2 1\na33 1 1 1\n.x2 2\n",
       "\r\ndet= \r\n a22*a33;\r\nx2= \r\n(\r\n\r\n)/det\r\n;"},
      {"determinant first even without its request", "t\na1 1 1 1\nb1 1 1\n.x1 1\n",
       "\r\ndet= \r\n a1;\r\nx1= \r\n(\r\nb1\r\n)/det\r\n;"},
  };
  for (const Case& c : cases) {
    std::string got = result_file(c.mat);
    // The match begins at the line end of the last value line; adding 2 skips it and keeps the one
    // that opens the section.
    std::size_t values_end = got.find("\r\n\r\ndet= ");
    std::string sections = values_end == std::string::npos ? "" : got.substr(values_end + 2);
    if (values_end == std::string::npos) {
      ASSERT_GE(got.size(), kBlankLine.size()) << c.what;
      EXPECT_EQ(got.substr(got.size() - kBlankLine.size()), kBlankLine) << c.what;
    } else {
      EXPECT_EQ(sections, c.sections + kBlankLine) << c.what;
    }
  }
}

// A denser matrix gives an expression of many 70-character lines; with the
// three-node split on, factors that turn out zero after a line was written
// pull that line back.
TEST(ResultFileTest, LongExpressionWrapsAndRollsBackWrittenLines) {
  // The condition leaves out entries whose i and j are equal modulo 5: the diagonal, 1 6 and 6 1.
  // That leaves 28 of 36.
  std::string mat = "dense\n";
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      if ((i * 7 + j * 3) % 5 != 0)
        mat += "aR" + std::to_string(i) + std::to_string(j) + " " + std::to_string(i) + " " +
               std::to_string(j) + " 1\n";
  mat += ".d\n";
  std::string got = result_file(mat, "5\n0 0\n4\n0 0\n3\n-1 0.6\n2\n0 0\n");
  EXPECT_GT(last_pulled, 0);
  std::size_t start = got.find("det= \r\n") + 7;
  // Value lines end in ';' too, so the search must begin after the determinant's opening.
  std::size_t end = got.find(';', start);
  ASSERT_NE(end, std::string::npos);
  std::string text = got.substr(start, end - start);
  int lines = 0;
  for (std::size_t pos = 0;;) {
    std::size_t eol = text.find("\r\n", pos);
    if (eol == std::string::npos) break;
    std::string line = text.substr(pos, eol - pos);
    EXPECT_EQ(line.size(), 70u) << line;
    EXPECT_EQ(line.back(), ' ') << line;
    // A break directly before '-' fails here, as does a line end with nothing after it.
    std::string rest = text.substr(eol + 2, 1);
    EXPECT_NE(rest.find_first_of("(*+"), std::string::npos) << "break before " << rest;
    pos = eol + 2;
    ++lines;
  }
  EXPECT_GT(lines, 5);
}

}  // namespace
