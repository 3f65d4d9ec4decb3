// Hostile input for both programs. The stack guard stops a deep recursion
// cleanly; the programs, run as processes, take the largest tables and the
// deepest expressions or stop with a message and a status, never with a
// crash; and every bad file or key ends the run with its message and status
// while the files the user gave, an earlier result among them, stay as they
// were and no temporary file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "expcalc/reader.h"
#include "platform/big_stack.h"
#include "tests/dialogue.h"
#include "tests/oracle.h"
#include "tests/process.h"

namespace {

// ---------------------------------------------------------------------------
// The stack guard

struct Bottom {
  std::uintptr_t frame;  // the frame at which the guard said stop
};

std::uintptr_t frame_address() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Recurses with frames of Size bytes, each written whole, until the guard
// says the stack is nearly full, and then throws from there.
template <std::size_t Size>
int descend(int depth) {
  char frame[Size];
  std::memset(frame, depth & 0xff, Size);
  asm volatile("" : : "r"(frame) : "memory");
  if (platform::stack_nearly_full()) throw Bottom{frame_address()};
  return descend<Size>(depth + 1) + frame[depth % Size];
}

// How deep a recursion of Size-byte frames got before the guard stopped it.
template <std::size_t Size>
std::size_t guarded_depth() {
  std::uintptr_t top = frame_address();
  try {
    descend<Size>(0);
  } catch (const Bottom& b) {
    return top - b.frame;
  }
  return 0;
}

TEST(StackGuard, DeepRecursionStopsAndTheStackServesAgain) {
  constexpr std::size_t kStack = std::size_t{128} << 20;
  std::size_t first = 0, second = 0;
  platform::run_with_stack(kStack, [&] {
    first = guarded_depth<200>();
    // Other frame sizes put locals where the first descent's unwound frames
    // had their guard zones: a sanitizer that kept those would report here.
    second = guarded_depth<328>();
    return 0;
  });
  // Far more than the expansion and the evaluator need, and within the
  // stack that was asked for.
  EXPECT_GT(first, std::size_t{32} << 20);
  EXPECT_LT(first, kStack);
  EXPECT_GT(second, std::size_t{32} << 20);
  EXPECT_LT(second, kStack);
  // Off the big stack the guard never stops anything.
  EXPECT_FALSE(platform::stack_nearly_full());
}

// ---------------------------------------------------------------------------
// Runs of the programs

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes

const char kNoSplits[] = "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n0 0\n";
const char kTwoNodeSplits[] = "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n2 0.1\n";
const char kExampleMat[] =
    "Example\na11 1 1 2\na12 1 2 1\na21 2 1 1\na22 2 2 3\n"
    "b1 1 5\nb2 2 6\n.x1 1\n.e\n";
const char kPrintAll[] = "[precision]\n5\n[notation]\n0\n[lastcount]\n100\n";

// Every file of a directory with its bytes, links read through.
Files files_in(const fs::path& dir) {
  Files files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (fs::is_regular_file(e.path()))
      files[e.path().filename().string()] = e2e::read_file(e.path());
  }
  return files;
}

// A link in the directory: name -> target (a symbolic link, or a hard one).
struct Link {
  std::string name;
  std::string target;
  bool hard = false;
};

struct Outcome {
  e2e::RunResult result;
  Files before;  // the files given, links included
  Files after;
};

// Runs the program in dir on the given files and links, with the keys typed.
Outcome run_in(e2e::ScratchDir& dir, const std::string& program, const Files& given,
               const std::vector<Link>& links, const std::string& typed, unsigned seconds) {
  for (const auto& [name, bytes] : given) e2e::write_file(dir.work() / name, bytes);
  for (const Link& l : links) {
    if (l.hard)
      fs::create_hard_link(dir.work() / l.target, dir.work() / l.name);
    else
      fs::create_symlink(l.target, dir.work() / l.name);
  }
  Outcome run;
  run.before = files_in(dir.work());
  run.result = e2e::run_program(program, dir, typed, seconds);
  run.after = files_in(dir.work());
  return run;
}

// What a run must show: the end of its console, its status, and the result
// file it leaves (none: no new file may appear).
struct Expected {
  std::string console_end;
  int status;
  const char* result;
  std::string holds;
};

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Checks a run against what it must show, and that every file given is as
// it was; the result file is the only new or changed file.
void check_run(const Outcome& run, const Expected& want, const std::string& what) {
  SCOPED_TRACE(what);
  const e2e::RunResult& r = run.result;
  EXPECT_FALSE(r.signaled) << r.console;
  EXPECT_EQ(r.status, want.status) << r.console;
  EXPECT_TRUE(ends_with(r.console, want.console_end))
      << "console: " << testing::PrintToString(r.console);
  EXPECT_EQ(r.errors, "");
  Files expected = run.before;
  if (want.result) expected[want.result] = want.holds;
  EXPECT_EQ(run.after, expected);
}

// ---------------------------------------------------------------------------
// Bad files and keys: the message, the status, and nothing lost

using e2e::kCalPrompt;
using e2e::kRetry;
using e2e::kSymPrompt;

struct BadInput {
  const char* what;
  Files given;
  std::vector<Link> links;
  std::string typed;
  Expected want;
};

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

std::string nested(int levels, const std::string& open, const std::string& inner,
                   const std::string& close) {
  return repeat(open, levels) + inner + repeat(close, levels);
}

void check_bad_inputs(const std::string& program, const std::vector<BadInput>& cases) {
  for (const BadInput& c : cases) {
    e2e::ScratchDir dir;
    check_run(run_in(dir, program, c.given, c.links, c.typed, 30), c.want, c.what);
  }
}

TEST(BadInput, SymexpStopsWithItsMessageAndLosesNothing) {
  const Files ok = {{"setup.sym", kNoSplits}, {"m.mat", kExampleMat}};
  const std::string input_ended = "\n            Input ended: no file name given!\n";
  const std::string no_answer = "\n            Input ended: no answer given!\n";
  const std::string cannot_open = "\n            Cannot open *.mat file   " + kRetry;
  auto line = [](const std::string& what) { return "\n         " + what + " of m.mat file!\n"; };
  auto cannot_execute = [](const std::string& shown) {
    return "\n         Cannot execution m.mat file! (line " + shown + "\")\n";
  };
  // A failed run leaves the earlier result as it was.
  auto mat = [](const std::string& text) {
    return Files{{"setup.sym", kNoSplits}, {"m.mat", text}, {"m.out", "earlier"}};
  };
  check_bad_inputs(
      SYMEXP_BIN,
      {
          {"no setup.sym",
           {{"m.mat", kExampleMat}},
           {},
           "m.mat\n",
           {"\n    Cannot open setup.sym file!", 1, nullptr, ""}},
          {"no matrix file, exit chosen", ok, {}, "none.mat\n2\n", {cannot_open, 1, nullptr, ""}},
          {"keys end inside the name", ok, {}, "m.ma", {input_ended, 1, nullptr, ""}},
          {"keys end at the question", ok, {}, "none.mat\n", {no_answer, 1, nullptr, ""}},
          // They are dropped or erase nothing: the name is empty, so "mat".
          {"control keys in the name",
           ok,
           {},
           "\b\x01\x7f\n",
           {kSymPrompt + " mat\n" + cannot_open + no_answer, 1, nullptr, ""}},
          {"result file in a missing directory",
           ok,
           {{"m.out", "nodir/m.out"}},
           "m.mat\n",
           {"\n            Cannot create m.out file: No such file or directory\n", 1, nullptr, ""}},
          {"unknown line kind",
           mat("t\na1 1 1 3\n?\n"),
           {},
           "m.mat\n",
           {cannot_execute("3: \"?"), 1, nullptr, ""}},
          {"line that begins with a blank",
           mat("t\nb1 1 2\n a1 1 1 3\n"),
           {},
           "m.mat\n",
           {cannot_execute("3: \" a1 1 1 3"), 1, nullptr, ""}},
          {"bytes that are no text",
           mat(std::string("\x7f\xff\x01\n\x80\x00\xfe\n", 8)),
           {},
           "m.mat\n",
           {cannot_execute("2: \"\x80?\xfe"), 1, nullptr, ""}},
          {"row beyond 190",
           mat("t\na1 1 1 3\na2 191 1 1\n"),
           {},
           "m.mat\n",
           {line("Row or column 191 is outside 1 to 190 in line 3"), 1, nullptr, ""}},
          {"name of ten characters",
           mat("t\nb1 1 2\na1234567890 1 1 1\n"),
           {},
           "m.mat\n",
           {line("Name 1234567890 is longer than 9 characters in line 3"), 1, nullptr, ""}},
          {"501 coefficients",
           mat("t\n" + repeat("a 1 1 1\n", 501)),
           {},
           "m.mat\n",
           {line("Too many coefficients and ideal entries (more than 500) in line 502"), 1, nullptr,
            ""}},
          {"201 right-hand sides",
           mat("t\n" + repeat("b 1 1\n", 201)),
           {},
           "m.mat\n",
           {line("Too many right-hand-side entries (more than 200) in line 202"), 1, nullptr, ""}},
          {"a value as circuit people write it",
           mat("t\na1 1 1 3\na2 1 1 1m\n.d\n"),
           {},
           "m.mat\n",
           {line("Value 1m is not a number (write a number such as 1e-3 for 1m) in line 3"), 1,
            nullptr, ""}},
          // A NUL byte never reaches the name, which reads "a.mat".
          {"NUL typed",
           {{"setup.sym", kNoSplits}, {"a", kExampleMat}},
           {},
           std::string("a\0.mat\n2\n", 9),
           {kSymPrompt + "a.mat" + cannot_open, 1, nullptr, ""}},
          // Creating the result file would replace a file the user gave.
          {"result name is a link to the matrix file",
           ok,
           {{"m.out", "m.mat"}},
           "m.mat\n",
           {"\n            The result file m.out would overwrite the matrix file!\n" + kSymPrompt +
                input_ended,
            1, nullptr, ""}},
          {"result name is a hard link to setup.sym",
           ok,
           {{"m.out", "setup.sym", true}},
           "m.mat\n",
           {"\n            The result file m.out would overwrite setup.sym!\n" + kSymPrompt +
                input_ended,
            1, nullptr, ""}},
      });
}

TEST(BadInput, ExpcalcStopsWithItsMessageAndLosesNothing) {
  const std::string head = "% t\r\n";
  const Files ok = {{"setup.cal", kPrintAll}, {"e.out", head + "a=1;\r\n"}};
  // An error in the expression file leaves the earlier result as it was.
  auto out = [&](const std::string& statements) {
    return Files{
        {"setup.cal", kPrintAll}, {"e.out", head + "a=1;\r\n" + statements}, {"e.clc", "earlier"}};
  };
  const std::string no_name = "\n\n            No file name: the input has ended \n";
  const std::string no_answer = "\n\n            No answer: the input has ended \n";
  auto error = [&](const std::string& message) { return Expected{message, 1, nullptr, ""}; };
  check_bad_inputs(
      EXPCALC_BIN,
      {
          {"no setup.cal",
           {{"e.out", head}},
           {},
           "e.out\n",
           {"\n    Cannot open setup.cal file!", 1, nullptr, ""}},
          {"no expression file, exit chosen",
           ok,
           {},
           "none.out\n2\n",
           {"\n            Cannot open *.out file   " + kRetry, 1, nullptr, ""}},
          {"keys end inside the name", ok, {}, "e.o", {no_name, 1, nullptr, ""}},
          {"keys end at the question", ok, {}, "none.out\n", {no_answer, 1, nullptr, ""}},
          {"result file in a missing directory",
           ok,
           {{"e.clc", "nodir/e.clc"}},
           "e.out\n2\n",
           {"\n            Cannot create e.clc file: No such file or directory" + kRetry, 1,
            nullptr, ""}},
          {"name not defined",
           out("x=a+b;\r\n"),
           {},
           "e.out\n",
           error("\n\n\r Not defined identifier b \n")},
          {"letters after a number",
           out("x=\r\n2R;\r\n"),
           {},
           "e.out\n",
           error("\n\n\r Bad number 2R in the statement that begins on line 3 \n")},
          {"operator where a name begins",
           out("(x=1;\r\n"),
           {},
           "e.out\n",
           error("\n\n\rBad character in identifier '(' \n")},
          {"defined name of eleven characters",
           out("abcdefghijk=1;\r\n"),
           {},
           "e.out\n",
           error("\n\n\r abcdefghij... - identifier too long \n")},
          {"'=' inside an expression",
           out("x=a=1;\r\n"),
           {},
           "e.out\n",
           error("\n\n\r Bad character in expression: 'a=' \n")},
          {"'(' right after a name",
           out("x=a(1);\r\n"),
           {},
           "e.out\n",
           error("\n\n\rSign missing before the begin parenthesis: '+','-','*' or '/' : a( \n")},
          {"token of 21 characters",
           out("x=abcdefghijklmnopqrstu;\r\n"),
           {},
           "e.out\n",
           error("\n\n\r Identifier too long: abcdefghijklmnopqrs...\n")},
          {"exponent sign as the 40th character of a number",
           out("x=12345678901234567890123456789012345678e+1;\r\n"),
           {},
           "e.out\n",
           error("\n\n\rIdentifier too long: 12345678901234567890123456789012345678e+...\n")},
          {"factor of 21 characters",
           out("x=a*abcdefghijklmnopqrstu;\r\n"),
           {},
           "e.out\n",
           error("\n\n\r Identifier too long abcdefghijklmnopqrst...\n")},
          {"end right after '*'",
           out("x=a*"),
           {},
           "e.out\n",
           error("\n\n\r Bad end of expression past '*'")},
          {"end after the sign behind '*'",
           out("x=a*-"),
           {},
           "e.out\n",
           error("\n\n\r Bad end of expression past '*' ")},
          {"end inside a factor",
           out("x=a*a"),
           {},
           "e.out\n",
           error("\n\n\r Bad end of expression past '*' ")},
          {"bytes that are no text",
           {{"setup.cal", kPrintAll}, {"e.out", "% \xff\r\n\x80\xff=\x01;"}},
           {},
           "e.out\n",
           {"\n\n\r Not defined identifier \x01 \n", 1, nullptr, ""}},
          {"nested one level too deep",
           out("x=" + nested(calc::kMaxDepth, "(", "a", ")") + ";"),
           {},
           "e.out\n",
           error("\n\n\r Expression nested too deeply \n")},
          {"undefined name under 100000 levels",
           out("x=" + nested(100000, "a*-(", "zz", ")") + ";"),
           {},
           "e.out\n",
           error("\n\n\r Not defined identifier zz \n")},
          // A NUL byte never reaches the name, which reads "x.out".
          {"NUL typed",
           {{"setup.cal", kPrintAll}, {"x", head}},
           {},
           std::string("x\0.out\n2\n", 9),
           {kCalPrompt + "x.out\n\n            Cannot open *.out file   " + kRetry, 1, nullptr,
            ""}},
          // Creating the result file would replace a file the user gave.
          {"result name is a link to the expression file",
           ok,
           {{"e.clc", "e.out"}},
           "e.out\n",
           {"\n            e.out would be its own result file: give the name of an .out file\n" +
                kCalPrompt + no_name,
            1, nullptr, ""}},
          {"result name is a link to setup.cal",
           ok,
           {{"e.clc", "setup.cal"}},
           "e.out\n",
           {"\n            e.clc would overwrite setup.cal: give the name of an .out file\n" +
                kCalPrompt + no_name,
            1, nullptr, ""}},
      });
}

// ---------------------------------------------------------------------------
// The largest tables symexp takes

// A square system by its entries (1-based rows and columns), with one
// right-hand-side entry of 1 in row 1.
struct System {
  const char* what;
  int n = 0;
  struct Entry {
    int row, col, value;
  };
  std::vector<Entry> entries;
  int unknown = 0;  // the column asked for; 0: the determinant only
};

// A lower triangle of n rows: the diagonal (2), the subdiagonal (1), and
// the entries (1) of the second subdiagonal from the top down as long as
// the count stays within `most`.
System lower_band(const char* what, int n, int most, int unknown) {
  System s{what, n, {}, unknown};
  int room = most - (2 * n - 1);
  for (int i = 1; i <= n; ++i) {
    if (i > 2 && room-- > 0) s.entries.push_back({i, i - 2, 1});
    if (i > 1) s.entries.push_back({i, i - 1, 1});
    s.entries.push_back({i, i, 2});
  }
  return s;
}

System tridiagonal(const char* what, int n) {
  System s{what, n, {}, n};
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j)
      s.entries.push_back({i, j, i == j ? 4 : -1});
  return s;
}

// One entry per row and column, on the permutation i -> 7i mod n + 1.
System permutation(const char* what, int n) {
  System s{what, n, {}, 0};
  for (int i = 1; i <= n; ++i) s.entries.push_back({i, i * 7 % n + 1, 2});
  return s;
}

std::string entry_name(const System::Entry& e) {
  return "ar" + std::to_string(e.row) + "c" + std::to_string(e.col);
}

std::string mat_text(const System& s) {
  std::string text = std::string(s.what) + "\n";
  for (const System::Entry& e : s.entries) {
    text += entry_name(e) + " " + std::to_string(e.row) + " " + std::to_string(e.col) + " " +
            std::to_string(e.value) + "\n";
  }
  text += "b1 1 1\n";
  const std::string x = std::to_string(s.unknown);
  text += s.unknown ? ".x" + x + " " + x + "\n" : ".d\n";
  return text + ".e\n";
}

// The determinant and, when asked for, the numerator of the unknown, by
// elimination on the dense matrix.
struct Values {
  long double det = 0, numerator = 0;
};

Values solve(const System& s) {
  e2e::Matrix a(s.n, std::vector<long double>(s.n, 0));
  for (const System::Entry& e : s.entries) a[e.row - 1][e.col - 1] += e.value;
  Values v;
  v.det = e2e::lu_determinant(a);
  if (s.unknown) {
    for (auto& row : a) row[s.unknown - 1] = 0;
    a[0][s.unknown - 1] = 1;
    v.numerator = e2e::lu_determinant(a);
  }
  return v;
}

// The value expcalc printed for name, from a .clc file.
long double printed(const std::string& clc, const std::string& name) {
  std::size_t at = clc.find("\n" + name + "=");
  if (at == std::string::npos) return NAN;
  return std::strtold(clc.c_str() + at + name.size() + 2, nullptr);
}

bool close_to(long double got, long double want) {
  return std::fabs(got - want) <= 1e-12L * std::fabs(want);
}

class SolvedTable : public testing::TestWithParam<System> {};

// The table goes through symexp, and expcalc evaluates what it wrote.
TEST_P(SolvedTable, WorksAndGivesTheValues) {
  const System& s = GetParam();
  e2e::ScratchDir dir;
  const std::string x = "x" + std::to_string(s.unknown);
  const std::string list = s.unknown ? "det," + x + ";" : "det;";
  Outcome sym = run_in(dir, SYMEXP_BIN, {{"setup.sym", kTwoNodeSplits}, {"m.mat", mat_text(s)}}, {},
                       "m.mat\n", 120);
  ASSERT_EQ(sym.result.status, 0) << sym.result.console << sym.result.errors;
  EXPECT_EQ(sym.result.errors, "");
  EXPECT_EQ(sym.after.at("m.mat"), mat_text(s));
  e2e::write_file(dir.work() / "setup.cal", "16\n0\n0\n" + list + "\n");
  e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir, "m.out\n", 120);
  ASSERT_EQ(calc.status, 0) << calc.console << calc.errors;
  const std::string clc = e2e::read_file(dir.work() / "m.clc");
  const Values want = solve(s);
  EXPECT_TRUE(close_to(printed(clc, "det"), want.det)) << clc;
  if (s.unknown) {
    EXPECT_TRUE(close_to(printed(clc, x) * want.det, want.numerator)) << clc;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SolvedTable,
    testing::Values(lower_band("bidiagonal190", 190, 379, 190), lower_band("band500", 190, 500, 0),
                    permutation("permutation150", 150), permutation("permutation190", 190)),
    [](const testing::TestParamInfo<System>& info) { return std::string(info.param.what); });

// A ladder's numerator is exponentially long, and the first levels of its
// expansion search 499 entries for separating nodes: the run goes on until
// the time limit ends it, and never crashes.
TEST(LargeTable, LadderOf167NodesRunsUntilStopped) {
  const System s = tridiagonal("ladder167", 167);
  ASSERT_EQ(s.entries.size(), 499u);
  e2e::ScratchDir dir;
  Outcome run =
      run_in(dir, SYMEXP_BIN, {{"setup.sym", kNoSplits}, {"m.mat", mat_text(s)}}, {}, "m.mat\n", 6);
  EXPECT_TRUE(run.result.signaled);
  EXPECT_EQ(run.result.status, 128 + SIGALRM) << run.result.console;
  EXPECT_EQ(run.result.errors, "");
  EXPECT_EQ(run.after.at("m.mat"), mat_text(s));
}

TEST(LargeTable, NodesBeyond190AreRefused) {
  const System s = lower_band("bidiagonal250", 250, 499, 250);
  e2e::ScratchDir dir;
  Outcome run = run_in(dir, SYMEXP_BIN, {{"setup.sym", kNoSplits}, {"m.mat", mat_text(s)}}, {},
                       "m.mat\n", 30);
  // Rows up to 190 give 379 entries; the next line has row 191.
  check_run(run,
            {"\n         Row or column 191 is outside 1 to 190 in line 381 of m.mat file!\n", 1,
             nullptr, ""},
            s.what);
}

// ---------------------------------------------------------------------------
// The deepest and longest expressions expcalc takes

TEST(LargeExpression, NestingAndLengthWithinTheLimitsWork) {
  struct Case {
    const char* what;
    std::string statements;  // after the header line and a=1; b=2;
    std::string last;        // the printed last definition
  } cases[] = {
      {"100000 parentheses", "x=" + nested(100000, "(", "b", ")") + ";", "x= 2.00000e+00     "},
      {"the deepest nesting allowed", "x=" + nested(calc::kMaxDepth - 1, "(", "b", ")") + ";",
       "x= 2.00000e+00     "},
      // Every level holds a product chain and a group: two nested evaluations.
      {"124999 levels of a*-( )", "x=" + nested(calc::kMaxDepth / 2 - 1, "a*-(", "b", ")") + ";",
       "x= -2.00000e+00     "},
      // The right operand of '/' is the whole chain after it: b/(b/(b/...)).
      {"249998 divisions in a row", "x=" + repeat("b/", calc::kMaxDepth - 2) + "b;",
       "x= 2.00000e+00     "},
      {"a line of a million terms", "x=" + repeat("a+", 999999) + "a;", "x= 1.00000e+06     "},
      {"40000 definitions", "v=0;\r\n" + repeat("v=v+1;\r\n", 39999), "v= 3.99990e+04     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::ScratchDir dir;
    const std::string out = "% t\r\na=1;\r\nb=2;\r\n" + c.statements;
    Outcome run =
        run_in(dir, EXPCALC_BIN, {{"setup.cal", "5\n0\n1\n"}, {"e.out", out}}, {}, "e.out\n", 120);
    EXPECT_EQ(run.result.status, 0) << run.result.console.substr(0, 2000);
    EXPECT_FALSE(run.result.signaled);
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.after.at("e.out"), out);
    EXPECT_EQ(run.after.at("e.clc"), "% t\r\n\r\n" + c.last);
  }
}

// ---------------------------------------------------------------------------
// Random files: whatever the bytes, a message and a status, nothing lost

class Scribbler {
 public:
  explicit Scribbler(std::uint64_t seed) : rng_(seed) {}
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  std::string bytes(int most) {
    std::string b;
    for (int i = below(most + 1); i > 0; --i) b += static_cast<char>(below(256));
    return b;
  }
  template <std::size_t N>
  std::string pick(const char* const (&from)[N]) {
    return from[below(N)];
  }
  // The text with one byte replaced, now and then.
  std::string smudge(std::string text) {
    if (!text.empty() && below(4) == 0)
      text[below(static_cast<int>(text.size()))] = static_cast<char>(below(256));
    return text;
  }

 private:
  std::mt19937_64 rng_;
};

// A matrix file of entry lines in rows and columns 1 to 6, most of them
// well formed, some with a byte changed, some of no kind at all.
std::string random_mat(Scribbler& s) {
  const char* const entries[] = {"a", "A", "n", "N", "b", "B", ".x", ".X"};
  const char* const others[] = {".d", ".e", "*", "", "\t", ".q", " a", "z"};
  const char* const ends[] = {"\n", "\n", "\r\n", "\x1a"};
  std::string text = s.bytes(8) + "\n";
  for (int i = s.below(14); i > 0; --i) {
    std::string line;
    int kind = s.below(12);
    if (kind < 10) {
      line = s.pick(entries) + std::to_string(s.below(30));
      for (int t = 2 + s.below(2); t > 0; --t)
        line += (s.below(2) ? " " : "\t") + std::to_string(1 + s.below(6));
    } else {
      line = kind == 10 ? s.pick(others) : s.bytes(12);
    }
    text += s.smudge(line) + s.pick(ends);
  }
  return text;
}

// An expression in the names a, b1 and x, numbers (some imaginary), signs,
// products, quotients and groups.
std::string random_expression(Scribbler& s, int depth) {
  const char* const leaves[] = {"a", "b1", "x", "2.5", "1e+3", "4j", "0", "aj", "0.0"};
  const char* const ops[] = {"+", "-", "*", "/", "*-", "*+"};
  std::string e = s.below(4) == 0 ? "-" : "";
  for (int i = s.below(3) + 1; i > 0; --i) {
    if (e.size() > 1) e += s.pick(ops);
    bool group = depth > 0 && s.below(3) == 0;
    e += group ? "(" + random_expression(s, depth - 1) + ")" : s.pick(leaves);
    if (s.below(6) == 0) e += s.below(2) ? " " : "\r\n";
  }
  return e;
}

// An expression file of definitions, most of them well formed, some with a
// byte changed, some with bytes of no meaning between them.
std::string random_out(Scribbler& s) {
  const char* const names[] = {"x", "a", "b1", "det", "x2"};
  std::string text = s.bytes(12) + "\r\na=2;\r\nb1=3;\r\nx=a;\r\n";
  for (int i = s.below(8); i > 0; --i) {
    std::string statement = s.pick(names) + "=" + random_expression(s, 3) + ";";
    if (s.below(6) == 0) statement += "% note";
    text += s.below(10) == 0 ? s.bytes(6) : s.smudge(statement);
    text += s.below(3) ? "\r\n" : "";
  }
  return text;
}

// The header line expcalc copies: the first line as read in text mode, up to
// 99 characters, written with CR LF, and ended by a NUL byte as a C string.
std::string header_of(const std::string& out) {
  std::string line;
  for (char c : out) {
    if (c == 26 || line.size() == 99) break;
    if (c == '\r') continue;
    line += c;
    if (c == '\n') break;
  }
  line = line.substr(0, line.find('\0'));
  std::size_t nl = line.find('\n');
  if (nl != std::string::npos) line.replace(nl, 1, "\r\n");
  return line;
}

TEST(RandomFiles, SymexpEndsWithAStatusAndKeepsTheFiles) {
  const char* const setups[] = {kNoSplits, kTwoNodeSplits,
                                "x\n-1 0.5\nx\n-1 0.5\nx\n-1 .5\nx\n-1 .5\n", "\x01\xff\n3", ""};
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Scribbler s(seed);
    const std::string mat = random_mat(s);
    const std::string setup = s.pick(setups);
    e2e::ScratchDir dir;
    Outcome run =
        run_in(dir, SYMEXP_BIN, {{"setup.sym", setup}, {"m.mat", mat}}, {}, "m.mat\n", 30);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", m.mat: " + testing::PrintToString(mat));
    EXPECT_FALSE(run.result.signaled);
    EXPECT_TRUE(run.result.status == 0 || run.result.status == 1) << run.result.status;
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.after.at("m.mat"), mat);
    EXPECT_EQ(run.after.at("setup.sym"), setup);
    // A result only after a complete run, and no temporary file left.
    if (run.result.status == 0) {
      EXPECT_EQ(run.after.at("m.out").substr(0, 2), "% ");
    }
    EXPECT_EQ(run.after.size(), run.result.status == 0 ? 3u : 2u);
  }
}

TEST(RandomFiles, ExpcalcEndsWithAStatusAndKeepsTheFiles) {
  const char* const setups[] = {kPrintAll, "16\n2\n0\na,b1, det,x;\n", "\xff\n\x1a", "[\n[\n", ""};
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Scribbler s(seed);
    const std::string out = random_out(s);
    const std::string setup = s.pick(setups);
    e2e::ScratchDir dir;
    Outcome run =
        run_in(dir, EXPCALC_BIN, {{"setup.cal", setup}, {"e.out", out}}, {}, "e.out\n", 30);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", e.out: " + testing::PrintToString(out));
    EXPECT_FALSE(run.result.signaled);
    EXPECT_TRUE(run.result.status == 0 || run.result.status == 1) << run.result.status;
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.after.at("e.out"), out);
    EXPECT_EQ(run.after.at("setup.cal"), setup);
    // A result only after a complete run, and no temporary file left.
    if (run.result.status == 0) {
      EXPECT_EQ(run.after.at("e.clc").substr(0, header_of(out).size()), header_of(out));
    }
    EXPECT_EQ(run.after.size(), run.result.status == 0 ? 3u : 2u);
  }
}

}  // namespace
