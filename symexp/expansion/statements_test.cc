// The statements of the shared mode on their own: texts and references
// written by hand, then assembled. Numbering in the order of writing, each
// statement before its first user; single uses put back in place (negated
// in brackets, a leading '-' merged with the '+' before it); unused and
// empty statements dropped; the roots framed by their owner; and the same
// result with every text in the store's file. And the scope that opens and
// closes them for the expansion.
#include "symexp/expansion/statements.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/expand.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/expansion/statement_scope.h"

namespace sym {
namespace {

// Roots framed as "R<k>=" ... ";".
class Frames final : public Statements::RootFrame {
 public:
  explicit Frames(OutputStream& out) : out_(out) {}
  void before(std::size_t root) override {
    out_.start_expression();
    out_.write("\r\nR" + std::to_string(root) + "=");
  }
  void after(std::size_t) override {
    out_.finish_expression();
    out_.write(";");
  }

 private:
  OutputStream& out_;
};

// Statements built by a test, and the text they assemble to, without the
// blanks and line ends of the file's lines.
class StatementsTest : public testing::Test {
 protected:
  std::unique_ptr<Statements> store = std::make_unique<Statements>();

  // Opens a statement and writes text into it (references as "@<s>" or
  // "@-<s>").
  OutputStream& open(Context c, const std::string& text) {
    OutputStream& s = store->open(c);
    write(s, text);
    return s;
  }
  static void write(OutputStream& s, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] != '@') {
        s.append(text[at++]);
        continue;
      }
      const bool negative = text[++at] == '-';
      if (negative) ++at;
      const std::size_t end = text.find_first_not_of("0123456789", at);
      Statements::reference(s, static_cast<std::uint32_t>(std::stoul(text.substr(at, end - at))),
                            negative);
      at = end == std::string::npos ? text.size() : end;
    }
    s.kontrol();
  }
  std::uint32_t statement(Context c, const std::string& text) {
    open(c, text);
    const std::optional<std::uint32_t> s = store->close();
    EXPECT_TRUE(s.has_value()) << text;
    return s.value_or(0);
  }
  void root(const std::string& text) {
    open(Context::kStart, text);
    store->close_root();
  }

  std::string assembled() {
    std::FILE* f = std::tmpfile();
    StringSink console;
    OutputStream out(f, console);
    Frames frames(out);
    store->write(out, frames);
    std::fflush(f);
    std::string bytes(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::string text;
    for (char c : bytes)
      if (c != ' ' && c != '\r' && c != '\n') text += c;
    return text;
  }
};

TEST_F(StatementsTest, UsedTwiceNumberedBeforeItsFirstUser) {
  const std::uint32_t a = statement(Context::kBracket, "a*b");
  const std::uint32_t b = statement(Context::kBracket, "c-d");
  root("x*(@" + std::to_string(b) + ")+y*(@" + std::to_string(a) + ")+z*(@" + std::to_string(a) +
       ")*(@" + std::to_string(b) + ")");
  // Numbered in the order written, which is the order completed.
  EXPECT_EQ(assembled(), "s1=a*b;s2=c-d;R0=x*(s2)+y*(s1)+z*(s1)*(s2);");
  EXPECT_EQ(store->written(), 2u);
  EXPECT_EQ(store->completed(), 2u);
}

TEST_F(StatementsTest, SingleUsesPutBackInPlace) {
  struct Case {
    const char* inner;
    const char* user;  // @0 is the inner statement
    const char* want;
  } cases[] = {
      {"a*b", "x*(@0)", "R0=x*(a*b);"},
      {"a*b", "x+@0", "R0=x+a*b;"},
      {"-a*b", "x+@0", "R0=x-a*b;"},       // the '-' takes the '+''s place
      {"a*b-c", "x@-0", "R0=x-(a*b-c);"},  // a negated use in brackets
  };
  for (const Case& c : cases) {
    store = std::make_unique<Statements>();
    statement(Context::kOther, c.inner);
    root(c.user);
    EXPECT_EQ(assembled(), c.want) << c.inner << " in " << c.user;
    EXPECT_EQ(store->written(), 0u);
  }
}

TEST_F(StatementsTest, UnusedAndEmptyStatementsDropped) {
  statement(Context::kBracket, "never*used");
  OutputStream& s = store->open(Context::kOther);
  (void)s;
  EXPECT_EQ(store->close(), std::nullopt);  // nothing written: a zero value
  root("");
  root("a");
  // An empty root still gets its frame, with " 0" for its value.
  EXPECT_EQ(assembled(), "R0=0;R1=a;");
}

TEST_F(StatementsTest, UsesCountedFromTheUsersThatAreWritten) {
  // s0 is used twice, but both uses stand in s1, which is used once and so
  // put back in place: its uses still count twice. s2 is used twice only
  // by an unused statement and is dropped with it.
  const std::uint32_t inner = statement(Context::kBracket, "p*q");
  const std::uint32_t middle = statement(
      Context::kBracket, "u*(@" + std::to_string(inner) + ")+v*(@" + std::to_string(inner) + ")");
  const std::uint32_t lost = statement(Context::kBracket, "lost");
  statement(Context::kBracket, "(@" + std::to_string(lost) + ")*(@" + std::to_string(lost) + ")");
  root("w*(@" + std::to_string(middle) + ")");
  EXPECT_EQ(assembled(), "s1=p*q;R0=w*(u*(s1)+v*(s1));");
}

TEST_F(StatementsTest, TextsInTheFileAssembleAsInMemory) {
  auto build = [&] {
    const std::uint32_t a = statement(Context::kBracket, std::string(300, 'a'));
    const std::uint32_t b = statement(Context::kOther, "-b*(@" + std::to_string(a) + ")");
    root("(@" + std::to_string(a) + ")+@" + std::to_string(b));
    return assembled();
  };
  const std::string in_memory = build();
  store = std::make_unique<Statements>(0);
  const std::string in_file = build();
  EXPECT_EQ(in_file, in_memory);
  EXPECT_GT(store->file_text(), 300u);
  EXPECT_EQ(store->memory_text(), 0u);
  EXPECT_EQ(in_memory, "s1=" + std::string(300, 'a') + ";R0=(s1)-b*(s1);");
}

// The scope gives the expansion's stream back when it closes, and when it
// is left without a close (an analysis that stops), so that the next
// statement opens at the same depth.
TEST(StatementScopeTest, GivesTheStreamBack) {
  std::FILE* f = std::tmpfile();
  StringSink console;
  OutputStream file(f, console);
  Expansion x(file, SplitSettings{}, Shortcuts{}, SharingSettings{});
  {
    StatementScope outer(x, Context::kStart);
    OutputStream* first = &x.stream();
    EXPECT_NE(first, &file);
    try {
      StatementScope inner(x, Context::kBracket);
      EXPECT_NE(&x.stream(), first);
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(&x.stream(), first);
    StatementScope again(x, Context::kBracket);
    EXPECT_EQ(x.sharing->statements.levels(), 2u);  // the level left is used again
    x.stream().append("a");
    EXPECT_EQ(again.close(), std::optional<std::uint32_t>(0));
    EXPECT_EQ(&x.stream(), first);
    EXPECT_EQ(outer.close_root(), 0u);
  }
  EXPECT_EQ(&x.stream(), &file);
  std::fclose(f);
}

}  // namespace
}  // namespace sym
