#include "symexp/driver/output_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace sym;

// Runs the stream on a temporary file and reads back what it holds.
class OutputStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    outs::reset(file_);
    outs::start_expression();
  }
  void TearDown() override {
    outs::reset(nullptr);
    std::fclose(file_);
  }
  std::string file_text() {
    std::fflush(file_);
    long pos = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    std::string s(static_cast<std::size_t>(size), '\0');
    std::fseek(file_, 0, SEEK_SET);
    std::size_t got = std::fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    std::fseek(file_, pos, SEEK_SET);
    return s;
  }
  static std::string line(const std::string& text) {
    return text + std::string(70 - text.size(), ' ') + "\r\n";
  }
  std::FILE* file_;
};

TEST_F(OutputStreamTest, SeventyCharactersStayInTheBuffer) {
  std::string text = std::string(35, 'a') + "*" + std::string(34, 'b');
  outs::append(text);
  outs::kontrol();
  EXPECT_EQ(file_text(), "");
  outs::append("+");
  outs::kontrol();
  EXPECT_EQ(file_text(), line(std::string(35, 'a')));
  EXPECT_EQ(outs::buf, "*" + std::string(34, 'b') + "+");
  EXPECT_EQ(outs::leng, 35);
}

struct BreakCase {
  const char* name;
  std::string text;
  std::size_t want;  // characters on the written line
};

class BreakPositionTest : public OutputStreamTest,
                          public testing::WithParamInterface<BreakCase> {};

TEST_P(BreakPositionTest, WritesUpToTheBreak) {
  const BreakCase& c = GetParam();
  outs::append(c.text);
  outs::kontrol();
  EXPECT_EQ(file_text(), line(c.text.substr(0, c.want)));
  EXPECT_EQ(outs::buf, c.text.substr(c.want));
  EXPECT_EQ(outs::leng, static_cast<std::int64_t>(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakPositionTest,
    testing::Values(
        BreakCase{"rightmost paren before a later star",
                  std::string(10, 'a') + "(" + std::string(29, 'b') + "(" +
                      std::string(19, 'c') + "*" + std::string(20, 'd'),
                  40},
        BreakCase{"plus after star without parens",
                  std::string(30, 'a') + "*" + std::string(19, 'b') + "+" + std::string(30, 'c'),
                  50},
        BreakCase{"parens at 0 and 70 are no break",
                  "(" + std::string(29, 'a') + "*" + std::string(39, 'b') + "(", 30},
        BreakCase{"minus when nothing else", std::string(20, 'a') + "-" + std::string(60, 'b'),
                  20}));

TEST_F(OutputStreamTest, RollbackPullsAWrittenLineBack) {
  outs::append(std::string(69, 'a') + "*ccc");
  outs::kontrol();
  ASSERT_EQ(outs::buf, "*ccc");
  ASSERT_EQ(outs::leng, 69);
  outs::ster(35);
  EXPECT_EQ(outs::buf, std::string(35, 'a'));
  EXPECT_EQ(outs::leng, 0);
  EXPECT_EQ(std::ftell(file_), 0);
  outs::append("+z");
  outs::finish_expression();
  // No line was left written, so the expression gets its leading blank; the
  // shorter text overwrites the start of the old line and the rest of it
  // stays until the closing blank lines cover it.
  EXPECT_EQ(file_text(), " " + std::string(35, 'a') + "+z" + std::string(31, 'a') + " \r\n");
}

TEST_F(OutputStreamTest, RollbackRestoresAMergedSign) {
  outs::append("x+");
  outs::replace_last('-');
  outs::append("y");
  outs::ster(2);
  EXPECT_EQ(outs::buf, "x+");
  // A rollback that removes the sign itself forgets the merge.
  outs::replace_last('-');
  outs::append("y");
  outs::ster(1);
  EXPECT_EQ(outs::buf, "x");
}

TEST_F(OutputStreamTest, MergedSignInAWrittenLineIsRestored) {
  // The '+' at position 68 ends the first line once '(' at 69 breaks it.
  outs::append(std::string(68, 'a') + "+");
  outs::replace_last('-');
  outs::append("(" + std::string(10, 'b'));
  outs::kontrol();
  ASSERT_EQ(outs::leng, 69);
  ASSERT_EQ(outs::buf, "(" + std::string(10, 'b'));
  outs::ster(69);
  EXPECT_EQ(outs::buf, std::string(68, 'a') + "+");
  EXPECT_EQ(outs::leng, 0);
}

TEST_F(OutputStreamTest, EmptyFirstExpressionReadsZero) {
  outs::finish_expression();
  EXPECT_EQ(file_text(), "  0\r\n");
  EXPECT_EQ(outs::leng, 1);
}

TEST_F(OutputStreamTest, ShortFirstExpressionGetsALeadingBlank) {
  outs::append("a11*a22-a12*a21");
  outs::finish_expression();
  EXPECT_EQ(file_text(), " a11*a22-a12*a21");
  EXPECT_EQ(outs::leng, 15);
}

}  // namespace
