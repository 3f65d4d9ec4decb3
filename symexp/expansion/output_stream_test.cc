#include "symexp/expansion/output_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace sym;

// Runs the stream on a temporary file and reads back what it holds.
class OutputStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    out_ = std::make_unique<OutputStream>(file_, console_);
    out_->start_expression();
  }
  void TearDown() override {
    out_.reset();
    std::fclose(file_);
  }
  OutputStream& out() { return *out_; }
  std::string file_text() {
    out().flush();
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
  StringSink console_;
  std::unique_ptr<OutputStream> out_;
};

TEST_F(OutputStreamTest, SeventyCharactersStayInTheBuffer) {
  std::string text = std::string(35, 'a') + "*" + std::string(34, 'b');
  out().append(text);
  out().kontrol();
  EXPECT_EQ(file_text(), "");
  out().append("+");
  out().kontrol();
  EXPECT_EQ(file_text(), line(std::string(35, 'a')));
  EXPECT_EQ(out().tail(), "*" + std::string(34, 'b') + "+");
  EXPECT_EQ(out().length(), 35);
}

// The progress count follows the 102nd line written, and then every 101st.
TEST_F(OutputStreamTest, ProgressCountsGoToTheConsoleSink) {
  out().append(std::string(std::size_t{260} * 69, 'a'));
  out().kontrol();
  EXPECT_EQ(out().length(), 259 * 69);
  EXPECT_EQ(console_.text(), "\n 7038 \n 14007 ");
}

struct BreakCase {
  const char* name;
  std::string text;
  std::size_t want;  // characters on the written line
};

class BreakPositionTest : public OutputStreamTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(BreakPositionTest, WritesUpToTheBreak) {
  const BreakCase& c = GetParam();
  out().append(c.text);
  out().kontrol();
  EXPECT_EQ(file_text(), line(c.text.substr(0, c.want)));
  EXPECT_EQ(out().tail(), c.text.substr(c.want));
  EXPECT_EQ(out().length(), static_cast<std::int64_t>(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakPositionTest,
    testing::Values(BreakCase{"rightmost paren before a later star",
                              std::string(10, 'a') + "(" + std::string(29, 'b') + "(" +
                                  std::string(19, 'c') + "*" + std::string(20, 'd'),
                              40},
                    BreakCase{"plus after star without parens",
                              std::string(30, 'a') + "*" + std::string(19, 'b') + "+" +
                                  std::string(30, 'c'),
                              50},
                    BreakCase{"parens at 0 and 70 are no break",
                              "(" + std::string(29, 'a') + "*" + std::string(39, 'b') + "(", 30},
                    BreakCase{"minus when nothing else",
                              std::string(20, 'a') + "-" + std::string(60, 'b'), 20}));

TEST_F(OutputStreamTest, RollbackPullsAWrittenLineBack) {
  out().append(std::string(69, 'a') + "*ccc");
  out().kontrol();
  ASSERT_EQ(out().tail(), "*ccc");
  ASSERT_EQ(out().length(), 69);
  out().ster(35);
  EXPECT_EQ(out().tail(), std::string(35, 'a'));
  EXPECT_EQ(out().length(), 0);
  EXPECT_EQ(std::ftell(file_), 0);
  out().append("+z");
  out().finish_expression();
  // No line was left written, so the expression gets its leading blank; the
  // shorter text overwrites the start of the old line and the rest of it
  // stays until the closing blank lines cover it.
  EXPECT_EQ(file_text(), " " + std::string(35, 'a') + "+z" + std::string(31, 'a') + " \r\n");
}

TEST_F(OutputStreamTest, RollbackRestoresAMergedSign) {
  out().append("x+");
  OutputStream::Mark m = out().save();
  out().replace_last('-');
  out().append("y");
  out().ster(m);
  EXPECT_EQ(out().tail(), "x+");
  // A rollback behind the sign removes it with the product.
  OutputStream::Mark before_sign{1, 'x'};
  out().replace_last('-');
  out().append("y");
  out().ster(before_sign);
  EXPECT_EQ(out().tail(), "x");
}

TEST_F(OutputStreamTest, MergedSignInAWrittenLineIsRestored) {
  // The '+' at position 68 ends the first line once '(' at 69 breaks it.
  out().append(std::string(68, 'a') + "+");
  OutputStream::Mark m = out().save();
  out().replace_last('-');
  out().append("(" + std::string(10, 'b'));
  out().kontrol();
  ASSERT_EQ(out().length(), 69);
  ASSERT_EQ(out().tail(), "(" + std::string(10, 'b'));
  out().ster(m);
  EXPECT_EQ(out().tail(), std::string(68, 'a') + "+");
  EXPECT_EQ(out().length(), 0);
}

TEST_F(OutputStreamTest, EmptyFirstExpressionReadsZero) {
  out().finish_expression();
  EXPECT_EQ(file_text(), "  0\r\n");
  EXPECT_EQ(out().length(), 1);
}

TEST_F(OutputStreamTest, ShortFirstExpressionGetsALeadingBlank) {
  out().append("a11*a22-a12*a21");
  out().finish_expression();
  EXPECT_EQ(file_text(), " a11*a22-a12*a21");
  EXPECT_EQ(out().length(), 15);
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
  void ster(const OutputStream::Mark& m) {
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
// file, and across the border of both, and without the window; the file
// must come out as the direct stream writes it.
TEST_F(OutputStreamTest, WindowedFileIsTheDirectlyWrittenFile) {
  const std::string tokens[] = {"a12", "b3", "+", "-", "*", "(", ")", "1*", "a123456"};
  const struct {
    bool windowed;
    std::size_t window, kept;
  } windows[] = {{true, 200, 80},
                 {true, 1000, 300},
                 {true, OutputStream::Window{}.bytes, OutputStream::Window{}.kept},
                 {false, 0, 0}};
  for (const auto& [windowed, window, kept] : windows) {
    std::mt19937 rng(window);
    for (int run = 0; run < 20; ++run) {
      std::FILE* f = std::tmpfile();
      StringSink console;
      OutputStream stream(f, console, windowed, {window, kept});
      DirectStream want;
      want.write("% header\r\n");
      std::fputs("% header\r\n", f);
      for (int expression = 0; expression < 3; ++expression) {
        stream.start_expression();
        stream.write("\r\nx= \r\n");
        want.write("\r\nx= \r\n");
        std::vector<OutputStream::Mark> marks{stream.save()};
        for (int step = 0; step < 3000; ++step) {
          const unsigned r = rng() % 100;
          if (r < 60) {
            const std::string& t = tokens[rng() % std::size(tokens)];
            stream.append(t);
            want.buf += t;
            marks.push_back(stream.save());
          } else if (r < 80) {
            stream.kontrol();
            want.kontrol();
          } else if (r < 90 && !stream.tail().empty() &&
                     (stream.last() == '+' || stream.last() == '-')) {
            const char c = stream.last() == '+' ? '-' : '+';
            want.buf.back() = c;
            stream.replace_last(c);
          } else {
            // Mostly short rollbacks, sometimes back over many lines.
            const std::size_t back = rng() % 8 == 0 ? rng() % marks.size() : rng() % 4;
            const std::size_t keep = marks.size() - std::min(back, marks.size() - 1);
            marks.resize(keep);
            // Plain rollbacks to a position, and rollbacks to a saved mark.
            if (rng() % 2 == 0) {
              stream.ster(marks.back().at);
              want.ster(marks.back().at);
            } else {
              stream.ster(marks.back());
              want.ster(marks.back());
            }
          }
          ASSERT_EQ(stream.tail(), want.buf) << run << " " << step;
          ASSERT_EQ(stream.length(), want.leng) << run << " " << step;
        }
        stream.finish_expression();
        want.finish();
        stream.write(";");
        want.write(";");
      }
      stream.write_closing_blanks();
      want.closing_blanks();
      std::fflush(f);
      std::string got(want.file.size() + 100, '\0');
      std::rewind(f);
      got.resize(std::fread(got.data(), 1, got.size(), f));
      EXPECT_EQ(got, want.file) << "window " << window << " run " << run;
      std::fclose(f);
    }
  }
}

// A statement stream: lines of 20 characters in a window of two, so that
// texts reach the file, which it opens only then. Random appends and
// rollbacks; the text read back, and the anchors, are what the model keeps.
TEST(StatementStreamTest, TextAndAnchorsReadBackAsWritten) {
  constexpr int kWidth = 20;
  const std::string tokens[] = {"a12", "b3", "+", "-", "*", "(", ")", "1*", "a123456789"};
  std::mt19937 rng(7);
  std::vector<std::FILE*> files;
  StringSink console;
  OutputStream stream([&] { return files.emplace_back(std::tmpfile()); }, console,
                      {std::size_t{2} * (kWidth + 2), kWidth + 2}, kWidth);
  for (int text = 0; text < 30; ++text) {
    stream.restart();
    std::string want;
    std::vector<OutputStream::Anchor> anchors;
    std::vector<std::int64_t> marks{0};
    for (int step = 0; step < 400; ++step) {
      const unsigned r = rng() % 100;
      if (r < 60) {
        if (r < 10) {
          anchors.push_back({stream.mark(), static_cast<std::uint32_t>(step)});
          stream.anchor(static_cast<std::uint32_t>(step));
        }
        const std::string& t = tokens[rng() % std::size(tokens)];
        stream.append(t);
        want += t;
        marks.push_back(stream.mark());
      } else if (r < 85) {
        stream.kontrol();
      } else {
        const std::size_t back = rng() % 4 == 0 ? rng() % marks.size() : rng() % 3;
        marks.resize(marks.size() - std::min(back, marks.size() - 1));
        stream.ster(marks.back());
        want.resize(static_cast<std::size_t>(marks.back()));
        while (!anchors.empty() && anchors.back().at >= marks.back()) anchors.pop_back();
      }
    }
    std::string got;
    stream.copy_text([&](std::string_view piece) { got += piece; });
    ASSERT_EQ(got, want) << text;
    ASSERT_EQ(stream.anchors().size(), anchors.size()) << text;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
      EXPECT_EQ(stream.anchors()[i].at, anchors[i].at);
      EXPECT_EQ(stream.anchors()[i].value, anchors[i].value);
    }
  }
  // Long texts opened the one file, again and again from its start.
  EXPECT_EQ(files.size(), 1u);
  for (std::FILE* f : files) std::fclose(f);
}

TEST(StatementStreamTest, ShortTextsNeedNoFile) {
  bool opened = false;
  StringSink console;
  OutputStream stream(
      [&] {
        opened = true;
        return std::tmpfile();
      },
      console, {1 << 12, 1 << 11}, 1 << 10);
  stream.append(std::string(900, 'a') + "+" + std::string(900, 'b'));
  stream.kontrol();
  std::string got;
  stream.copy_text([&](std::string_view piece) { got += piece; });
  EXPECT_EQ(got, std::string(900, 'a') + "+" + std::string(900, 'b'));
  EXPECT_FALSE(opened);
}

}  // namespace
