#include "symexp/driver/matrix_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/fatal.h"

namespace {

using namespace sym;

// Reads a description and returns what it wrote to the result file.
struct Read {
  MatrixDescription m;
  std::string written;
  std::string error;  // the message of a fatal condition
  int status = -1;
};

Read read(const std::string& text) {
  Read r;
  std::FILE* f = std::tmpfile();
  try {
    r.m = read_matrix(text, "t.mat", f);
  } catch (const platform::Fatal& e) {
    r.error = e.message;
    r.status = e.status;
  }
  long size = std::ftell(f);
  r.written.resize(static_cast<std::size_t>(size));
  std::rewind(f);
  r.written.resize(std::fread(r.written.data(), 1, r.written.size(), f));
  std::fclose(f);
  return r;
}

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
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.written,
            "% a1 1 1 1 is only a title\r\n\r\n"
            "a12=1000;\r\na=2;\r\nb7=0.5;\r\na9=1.23457e+06;\r\na10=0.0001;\r\n"
            "a3=0.0001;\r\na4=0.0001;\r\nbq=0.0001;\r\n");
  const Table& t = r.m.master;
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0].name, "a12");
  EXPECT_EQ(edges(t[0]), "3040");
  EXPECT_EQ(t[1].name, "a");
  EXPECT_EQ(t[2].name, "1");
  EXPECT_EQ(t[2].weight, -1);
  EXPECT_EQ(edges(t[2]), "2030");
  EXPECT_EQ(t[4].row_a, static_cast<NodeChar>(':'));
  EXPECT_EQ(edges(t[6]), "5020");  // row 5, column carried from a3
  ASSERT_EQ(r.m.rhs.size(), 2u);
  EXPECT_EQ(r.m.rhs[0].name, "b7");
  EXPECT_EQ(r.m.rhs[0].row, '2');
  EXPECT_EQ(r.m.rhs[1].name, "bq");  // no line end in a name that ends its line
  EXPECT_EQ(r.m.rhs[1].row, '5');
  ASSERT_EQ(r.m.unknowns.size(), 2u);
  EXPECT_EQ(r.m.unknowns[0].name, "x2");
  EXPECT_EQ(r.m.unknowns[0].column, '2');
  EXPECT_EQ(r.m.unknowns[1].name, "x1");
  EXPECT_EQ(r.m.unknowns[1].column, '3');
  EXPECT_TRUE(r.m.determinant);
}

TEST(MatrixReaderTest, LongTitleContinuesAsTheFirstLine) {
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
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"t\n a1 1 1 1\n", "\n         Cannot execution t.mat file!"},
      {"t\n.q\n", "\n         Cannot execution t.mat file!"},
      {"t\nz\n", "\n         Cannot execution t.mat file!"},
      {"t\na1 0 1 1\n", "\n         Row or column 0 is outside 1 to 190 in line 2 of t.mat file!"},
      {"t\na1 1 0 1\n", "\n         Row or column 0 is outside 1 to 190 in line 2 of t.mat file!"},
      {"t\nb1 0 1\n", "\n         Row or column 0 is outside 1 to 190 in line 2 of t.mat file!"},
      {"t\n.x1 0\n", "\n         Row or column 0 is outside 1 to 190 in line 2 of t.mat file!"},
      {"t\nn1 1\n", "\n         Row or column 0 is outside 1 to 190 in line 2 of t.mat file!"},
      {"t\na1 191 1 1\n",
       "\n         Row or column 191 is outside 1 to 190 in line 2 of t.mat file!"},
      {"t\na1234567890 1 1 1\n",
       "\n         Name 1234567890 is longer than 9 characters in line 2 of t.mat file!"},
      {many("a 1 1 1\n", 501),
       "\n         Too many coefficients and ideal entries (more than 500) in line 502 of t.mat "
       "file!"},
      {many("b 1 1\n", 201),
       "\n         Too many right-hand-side entries (more than 200) in line 202 of t.mat file!"},
      {many(".x1 1\n", 201),
       "\n         Too many unknowns (more than 200) in line 202 of t.mat file!"},
  };
  for (const Case& c : cases) {
    Read r = read(c.text);
    EXPECT_EQ(r.error, c.message) << c.text.substr(0, 40);
    EXPECT_EQ(r.status, 1);
  }
  // What was read before the bad line stays in the result file.
  Read r = read("t\na1 1 1 3\n?\n");
  EXPECT_EQ(r.written, "% t\r\n\r\na1=3;\r\n");
}

}  // namespace
