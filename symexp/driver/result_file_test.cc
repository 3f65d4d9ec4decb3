#include "symexp/driver/result_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "symexp/driver/analyzer.h"
#include "symexp/driver/settings.h"
#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/testing/oracle.h"
#include "symexp/testing/tables.h"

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

// The sign of every term, held against a plain numeric solve of the same
// matrix (Gaussian elimination, nothing of the expansion): det must be
// det(A) and the numerator of x_u must be x_u * det(A), the value of A with
// column u replaced by b. A sign flipped anywhere on the way (a
// contraction's, a run's parity, printa's merge, the right-hand side's
// place) changes some of them. Random sparse matrices of one to six rows,
// in tree mode under several setup.sym files and in the shared mode.
class NumericSolve {
 public:
  explicit NumericSolve(std::vector<std::vector<double>> a) : a_(std::move(a)) {}

  // The determinant by elimination with partial pivoting.
  double det() const {
    std::vector<std::vector<double>> m = a_;
    const std::size_t n = m.size();
    double d = 1;
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t p = k;
      for (std::size_t i = k + 1; i < n; ++i)
        if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
      if (m[p][k] == 0) return 0;
      if (p != k) {
        std::swap(m[p], m[k]);
        d = -d;
      }
      d *= m[k][k];
      for (std::size_t i = k + 1; i < n; ++i) {
        const double f = m[i][k] / m[k][k];
        for (std::size_t j = k; j < n; ++j) m[i][j] -= f * m[k][j];
      }
    }
    return d;
  }

  // det of A with column u replaced by b.
  double replaced(std::size_t u, const std::vector<double>& b) const {
    std::vector<std::vector<double>> m = a_;
    for (std::size_t i = 0; i < m.size(); ++i) m[i][u] = b[i];
    return NumericSolve(std::move(m)).det();
  }

 private:
  std::vector<std::vector<double>> a_;
};

// The sections of a result file by name ("det", "x1", ...), each
// evaluated with the value lines, statements of the shared mode included.
std::map<std::string, double> section_values(const std::string& out) {
  std::string body;
  for (char c : out.substr(out.find('\n') + 1))
    if (c != ' ' && c != '\r' && c != '\n') body += c;
  sym::testing::Values v;
  std::map<std::string, double> sections;
  for (std::size_t at = 0, semi; at < body.size(); at = semi + 1) {
    semi = body.find(';', at);
    const std::string st = body.substr(at, semi - at);
    const std::string name = st.substr(0, st.find('='));
    std::string text = st.substr(name.size() + 1);
    if (name[0] == 'x') text = text.substr(1, text.size() - std::string("()/det").size());
    const double value = sym::testing::expression_value(text, v);
    v[name] = value;
    if (name == "det" || name[0] == 'x') sections[name] = value;
  }
  return sections;
}

TEST(ResultFileTest, CramerSignsAsANumericSolve) {
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> value(-4, 4);
  int nonzero = 0;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + round % 6;
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0));
    std::vector<double> b(n, 0);
    std::string mat = "signs\n";
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int x = value(rng);
        if (x == 0 && i != j) continue;  // a sparse matrix, its diagonal full
        a[i][j] = x == 0 ? 1 : x;
        mat += "a" + std::to_string(i + 1) + std::to_string(j + 1) + " " + std::to_string(i + 1) +
               " " + std::to_string(j + 1) + " " + std::to_string(static_cast<int>(a[i][j])) + "\n";
      }
    for (int i = 0; i < n; ++i) {
      b[i] = value(rng);
      if (b[i] == 0) continue;
      mat += "b" + std::to_string(i + 1) + " " + std::to_string(i + 1) + " " +
             std::to_string(static_cast<int>(b[i])) + "\n";
    }
    for (int u = 1; u <= n; ++u) mat += ".x" + std::to_string(u) + " " + std::to_string(u) + "\n";
    mat += ".e\n";
    const NumericSolve solve(a);
    const char* setup = sym::testing::setup_files()[round % sym::testing::setup_files().size()];
    const Mode mode = round % 3 == 0 ? Mode(SharingSettings{}) : Mode();
    const std::map<std::string, double> got = section_values(analyze(setup, mat, {}, mode).out);
    const double det = solve.det();
    nonzero += det != 0;
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * (1 + std::fabs(y)); };
    ASSERT_TRUE(near(got.at("det"), det)) << mat << got.at("det") << " != " << det;
    for (int u = 0; u < n; ++u) {
      const std::string x = "x" + std::to_string(u + 1);
      const double want = solve.replaced(u, b);
      ASSERT_TRUE(near(got.count(x) ? got.at(x) : 0, want)) << mat << x << ": " << want;
    }
  }
  EXPECT_GT(nonzero, 250);
}
