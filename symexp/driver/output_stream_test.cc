#include "symexp/driver/output_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "symexp/driver/result_file.h"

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
    outs::flush();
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
  outs::Mark m = outs::save();
  outs::replace_last('-');
  outs::append("y");
  outs::ster(m);
  EXPECT_EQ(outs::buf, "x+");
  // A rollback behind the sign removes it with the product.
  outs::Mark before_sign{1, 'x'};
  outs::replace_last('-');
  outs::append("y");
  outs::ster(before_sign);
  EXPECT_EQ(outs::buf, "x");
}

TEST_F(OutputStreamTest, MergedSignInAWrittenLineIsRestored) {
  // The '+' at position 68 ends the first line once '(' at 69 breaks it.
  outs::append(std::string(68, 'a') + "+");
  outs::Mark m = outs::save();
  outs::replace_last('-');
  outs::append("(" + std::string(10, 'b'));
  outs::kontrol();
  ASSERT_EQ(outs::leng, 69);
  ASSERT_EQ(outs::buf, "(" + std::string(10, 'b'));
  outs::ster(m);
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


// The stream as it reads with every line written straight to the file and
// pulled back from it: the file's bytes and position, the buffer and the
// counts, with the same operations.
struct DirectStream {
  std::string file;
  std::size_t pos = 0;
  std::string buf;
  std::int64_t leng = 0;

  std::int64_t mark() const { return leng + static_cast<std::int64_t>(buf.size()); }
  void write(const std::string& s) {
    if (file.size() < pos + s.size()) file.resize(pos + s.size());
    file.replace(pos, s.size(), s);
    pos += s.size();
  }
  std::size_t break_position() const {
    for (const char* set : {"(", "*+", "-"})
      for (std::size_t p = 69; p >= 1; --p)
        if (std::string_view(set).find(buf[p]) != std::string_view::npos) return p;
    return 69;
  }
  void kontrol() {
    while (buf.size() > 70) {
      const std::size_t p = break_position();
      write(buf.substr(0, p) + std::string(70 - p, ' ') + "\r\n");
      leng += static_cast<std::int64_t>(p);
      buf.erase(0, p);
    }
  }
  void pull_back() {
    pos -= 72;
    const std::string line = file.substr(pos, 70);
    buf = line.substr(0, line.find(' '));
    leng -= static_cast<std::int64_t>(buf.size());
  }
  void ster(std::int64_t m) {
    while (mark() > m) {
      if (buf.empty())
        pull_back();
      else
        buf.resize(buf.size() - std::min<std::int64_t>(mark() - m, buf.size()));
    }
  }
  // Rollback to a saved mark: the character before it gets its saved value;
  // a written line comes back for that only when the character changes.
  void ster(const outs::Mark& m) {
    ster(m.at);
    if (m.before == '\0') return;
    if (!buf.empty()) {
      buf.back() = m.before;
      return;
    }
    pull_back();
    if (buf.back() != m.before) {
      buf.back() = m.before;
      return;
    }
    write(buf + std::string(70 - buf.size(), ' ') + "\r\n");
    leng += static_cast<std::int64_t>(buf.size());
    buf.clear();
  }
  void finish() {
    if (leng == 0) write(" ");
    kontrol();
    write(buf);
    leng += static_cast<std::int64_t>(buf.size());
    buf.clear();
    if (leng == 0) {
      write(" 0\r\n");
      leng = 1;
    }
  }
  void closing_blanks() {
    const long p = static_cast<long>(pos), s = static_cast<long>(file.size());
    for (long n = (s - 1 - p) / 70 + 1; n > 0; --n) write(std::string(70, ' ') + "\r\n");
  }
};

// Random runs of several expressions with long rollbacks, written through
// windows small enough that lines are pulled back from the window, from the
// file, and across the border of both; the file must come out as the direct
// stream writes it.
TEST_F(OutputStreamTest, WindowedFileIsTheDirectlyWrittenFile) {
  const std::string tokens[] = {"a12", "b3", "+", "-", "*", "(", ")", "1*", "a123456"};
  for (const auto& [window, kept] :
       {std::pair<std::size_t, std::size_t>{200, 80}, {1000, 300}, {outs::kWindowBytes, outs::kWindowKept}}) {
    std::mt19937 rng(window);
    for (int run = 0; run < 20; ++run) {
      outs::set_window(window, kept);
      std::FILE* f = std::tmpfile();
      outs::reset(f);
      DirectStream want;
      want.write("% header\r\n");
      std::fputs("% header\r\n", f);
      for (int expression = 0; expression < 3; ++expression) {
        outs::start_expression();
        outs::write("\r\nx= \r\n");
        want.write("\r\nx= \r\n");
        std::vector<outs::Mark> marks{outs::save()};
        for (int step = 0; step < 3000; ++step) {
          const unsigned r = rng() % 100;
          if (r < 60) {
            const std::string& t = tokens[rng() % std::size(tokens)];
            outs::append(t);
            want.buf += t;
            marks.push_back(outs::save());
          } else if (r < 80) {
            outs::kontrol();
            want.kontrol();
          } else if (r < 90 && !outs::buf.empty() &&
                     (outs::buf.back() == '+' || outs::buf.back() == '-')) {
            const char c = outs::buf.back() == '+' ? '-' : '+';
            want.buf.back() = c;
            outs::replace_last(c);
          } else {
            // Mostly short rollbacks, sometimes back over many lines.
            const std::size_t back = rng() % 8 == 0 ? rng() % marks.size() : rng() % 4;
            const std::size_t keep = marks.size() - std::min(back, marks.size() - 1);
            marks.resize(keep);
            // Plain rollbacks to a position, and rollbacks to a saved mark.
            if (rng() % 2 == 0) {
              outs::ster(marks.back().at);
              want.ster(marks.back().at);
            } else {
              outs::ster(marks.back());
              want.ster(marks.back());
            }
          }
          ASSERT_EQ(outs::buf, want.buf) << run << " " << step;
          ASSERT_EQ(outs::leng, want.leng) << run << " " << step;
        }
        outs::finish_expression();
        want.finish();
        outs::write(";");
        want.write(";");
      }
      sym::write_closing_blanks(f);
      want.closing_blanks();
      std::fflush(f);
      std::string got(want.file.size() + 100, '\0');
      std::rewind(f);
      got.resize(std::fread(got.data(), 1, got.size(), f));
      EXPECT_EQ(got, want.file) << "window " << window << " run " << run;
      outs::reset(nullptr);
      std::fclose(f);
    }
  }
  outs::set_window(outs::kWindowBytes, outs::kWindowKept);
}

}  // namespace
