// The dialogue of symexp, run as a process: settings, file names, retries,
// end of input, and the files it must leave alone.
#include "symexp/driver/analyzer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/process.h"

namespace {

namespace fs = std::filesystem;

// Plays a user at the symexp prompt: typed names and answers go in as the program's input, and the
// exit status, console text and files left behind are compared with what is expected. The dialogue
// tests share a fixture that writes setup.sym first; a test adds its matrix files, starts the
// program with run, then reads the results back. The name rule and the in-memory analysis are
// tested by direct calls, without a process.
const std::string kPrompt =
    "\n                Enter file name                 "
    "\n  (mat - <ENTER>, *.mat - <file name> <ENTER>): ";
// A failed open and the retry question that follows it. The name typed before it brings no line
// end of its own, so this text starts with one.
const std::string kCannotOpen =
    "\n            Cannot open *.mat file   \n            (1 - retry , 2 - exit ): ";
const std::string kSetup = "5\n0 0\n4\n0 0\n3\n0 0\n2\n0 0\n";
const std::string kMatrix = "Example\na11 1 1 2\na12 1 2 1\na21 2 1 1\na22 2 2 3\n.d\n";

// Each test gets a fresh fixture, so files left by one cannot reach another. setup.sym has to be
// there before run, because the program reads its settings before it asks for a name.
class AnalyzerDialogueTest : public testing::Test {
 protected:
  void SetUp() override { e2e::write_file(dir_.work() / "setup.sym", kSetup); }
  e2e::RunResult run(const std::string& typed) {
    return e2e::run_program(SYMEXP_BIN, dir_, typed, 30);
  }
  fs::path file(const std::string& name) { return dir_.work() / name; }
  e2e::ScratchDir dir_;
};

TEST(ResultFileNameTest, LastFourCharactersBecomeOut) {
  EXPECT_EQ(sym::result_file_name("test.mat"), "test.out");
  EXPECT_EQ(sym::result_file_name("test.dat"), "test.out");
  // Exactly four characters are all replaced, leaving only the ending; the appending rule starts
  // below four, as with "ab".
  EXPECT_EQ(sym::result_file_name("abcd"), ".out");
  EXPECT_EQ(sym::result_file_name("ab"), "ab.out");
}

TEST_F(AnalyzerDialogueTest, MissingSettingsEndTheRunBeforeThePrompt) {
  fs::remove(file("setup.sym"));
  e2e::RunResult r = run("ex.mat\n");
  EXPECT_EQ(r.console, "\n    Cannot open setup.sym file!");
  EXPECT_EQ(r.status, 1);
}

TEST_F(AnalyzerDialogueTest, EnterAloneReadsMatAndWritesOut) {
  e2e::write_file(file("mat"), kMatrix);
  e2e::RunResult r = run("\n");
  EXPECT_EQ(r.status, 0);
  // The six characters are " mat" and two line ends: one closes the echoed default name, the other
  // opens the first section's name.
  EXPECT_EQ(r.console.substr(0, kPrompt.size() + 6), kPrompt + " mat\n\n");
  EXPECT_NE(e2e::read_file(file("out")).find("a11*a22-a12*a21"), std::string::npos);
}

TEST_F(AnalyzerDialogueTest, CarriageReturnEndsTheName) {
  e2e::write_file(file("ex.mat"), kMatrix);
  e2e::RunResult r = run("ex.mat\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console.substr(0, kPrompt.size() + 10), kPrompt + "ex.mat\ndet");
  EXPECT_TRUE(fs::exists(file("ex.out")));
}

TEST_F(AnalyzerDialogueTest, NameEndingInOutIsRefusedAndTheFileKept) {
  e2e::write_file(file("x.out"), kMatrix);
  e2e::write_file(file("ex.mat"), kMatrix);
  // The result name of x.out is x.out again, so the name is refused before any file is created. In
  // the dialogue a refusal leads back to the prompt, which then takes ex.mat from the same input.
  e2e::RunResult r = run("x.out\nex.mat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(file("x.out")), kMatrix);
  EXPECT_NE(r.console.find("would overwrite the matrix file"), std::string::npos);
  EXPECT_NE(e2e::read_file(file("ex.out")).find("a11*a22-a12*a21"), std::string::npos);
}

// Answer 1 leads back to the name prompt, so prompts rise with it; other keys repeat only the
// question. In the third case x and 7 are turned down and 2 ends the run, which makes three
// questions: the line ends between them count as no answer.
TEST_F(AnalyzerDialogueTest, RetryQuestion) {
  e2e::write_file(file("ex.mat"), kMatrix);
  struct Case {
    std::string typed;
    int status;
    int questions;  // how often the retry question was asked
    int prompts;
  } cases[] = {
      {"no.mat\n2\n", 1, 1, 1},
      {"no.mat\n1\nex.mat\n", 0, 1, 2},
      {"no.mat\nx\n\n7\n2\n", 1, 3, 1},  // other keys ask again
      {"no.mat\r\n2\r\n", 1, 1, 1},
      {"no.mat\n", 1, 1, 1},  // end of input at the question
      {"", 1, 0, 1},          // end of input at the prompt
      {"ex.m", 1, 0, 1},      // a name without Enter
  };
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  };
  for (const Case& c : cases) {
    e2e::RunResult r = run(c.typed);
    EXPECT_EQ(r.status, c.status) << c.typed;
    EXPECT_FALSE(r.signaled) << c.typed;
    EXPECT_EQ(count(r.console, "(1 - retry , 2 - exit ): "), c.questions) << c.typed;
    EXPECT_EQ(count(r.console, "Enter file name"), c.prompts) << c.typed;
  }
  e2e::RunResult r = run("no.mat\n2\n");
  // The whole console text is compared, since answer 2 ends the run with an empty message and
  // nothing may follow the question.
  EXPECT_EQ(r.console, kPrompt + "no.mat" + kCannotOpen);
  // A name that cannot be opened creates no result file.
  EXPECT_FALSE(fs::exists(file("no.out")));
}

TEST_F(AnalyzerDialogueTest, UnknownLineKindFailsAndKeepsTheEarlierResult) {
  e2e::write_file(file("bad.mat"), "t\na1 1 1 3\n?\n");
  e2e::write_file(file("bad.out"), "earlier");
  e2e::RunResult r = run("bad.mat\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            kPrompt + "bad.mat\n         Cannot execution bad.mat file! (line 3: \"?\")\n");
  EXPECT_EQ(e2e::read_file(file("bad.out")), "earlier");
  EXPECT_EQ(e2e::read_file(file("bad.mat")), "t\na1 1 1 3\n?\n");
}

TEST_F(AnalyzerDialogueTest, WorkedExampleConsole) {
  // Cutting three characters drops ".d\n", yet det is still expected ahead of x1.
  e2e::write_file(file("ex.mat"),
                  kMatrix.substr(0, kMatrix.size() - 3) + "b1 1 5\nb2 2 6\n.x1 1\n.e\n");
  e2e::RunResult r = run("ex.mat\n");
  EXPECT_EQ(r.status, 0);
  std::string want = kPrompt + "ex.mat\ndet\nx1\nLength of expression: 29 characters\n";
  EXPECT_EQ(r.console.substr(0, want.size()), want);
  EXPECT_NE(r.console.find("\nExecution time = 00 hour 00 min. "), std::string::npos);
}

// The shared mode from the command line: the counts come before the
// length, and the statements go into the result file.
TEST_F(AnalyzerDialogueTest, SharedModeReportsItsStatements) {
  // The only right-hand side is in row 1, so the x1 numerator is b1 times the minor
  // a22*a33-a23*a32, which det already needs beside a11. That gives one statement and one hit.
  e2e::write_file(file("ex.mat"),
                  "three\na11 1 1 4\na12 1 2 1\na13 1 3 1\na21 2 1 1\na22 2 2 4\na23 2 3 1\n"
                  "a31 3 1 1\na32 3 2 1\na33 3 3 4\nb1 1 1\n.x1 1\n.e\n");
  e2e::RunOptions shared;
  shared.args = {"--shared", "ex.mat"};
  e2e::RunResult r = e2e::run_program(SYMEXP_BIN, dir_, "", shared);
  EXPECT_EQ(r.status, 0);
  const std::string want =
      "\ndet\nx1\nStatements written: 1; sharing hits: 1\nLength of expression: 78 characters\n";
  EXPECT_EQ(r.console.substr(0, want.size()), want);
  EXPECT_NE(e2e::read_file(file("ex.out")).find("\r\ns1=a22*a33-a23*a32;\r\ndet= \r\n"),
            std::string::npos);
}

// An input on which the marking search once went round in circles: an
// ideal entry whose column is carried from an earlier line.
TEST(AnalyzeTextTest, GridWithCarriedIdealEntryFinishes) {
  // In the last line "2*3" is read as row 2, stopping at the asterisk, and the column token is
  // missing. The column stays 4 from the aG4 line, as the b and .x lines change only the first
  // number, so the ideal entry lands at row 2, column 4.
  std::string mat =
      "Grid\naG1 1 1 4\naP12 1 2 -1\naQ21 2 1 -1\naP13 1 3 -1\naQ31 3 1 -1\n"
      "aG2 2 2 4\naP24 2 4 -1\naQ42 4 2 -1\naG3 3 3 4\naP34 3 4 -1\naQ43 4 3 -1\n"
      "aG4 4 4 4\nb1 1 1\n.x1 1\nn23 2*3\n";
  std::string out = sym::analyze_text("5\n4 0.3\n4\n4 0.3\n3\n3 0.3\n2\n3 0.3\n", mat);
  EXPECT_NE(out.find("x1= \r\n(\r\n"), std::string::npos);
}

}  // namespace
