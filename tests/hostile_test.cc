// Hostile input for both programs. The stack guard stops a deep recursion
// cleanly; the programs, run as processes, take the largest tables and the
// deepest expressions or stop with a message and a status, never with a
// crash; and every bad file or key ends the run with its message and status
// while the files the user gave stay as they were and the result file holds
// what had been written up to that point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "expcalc/reader.h"
#include "platform/big_stack.h"
#include "platform/fatal.h"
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
const char kExampleMat[] = "Example\na11 1 1 2\na12 1 2 1\na21 2 1 1\na22 2 2 3\n"
                           "b1 1 5\nb2 2 6\n.x1 1\n.e\n";
const char kPrintAll[] = "[precision]\n5\n[notation]\n0\n[lastcount]\n100\n";

// Every file of a directory with its bytes, links read through.
Files files_in(const fs::path& dir) {
  Files files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (fs::is_regular_file(e.path())) files[e.path().filename().string()] = e2e::read_file(e.path());
  return files;
}

// A link in the directory: name -> target (a symbolic link, or a hard one).
struct Link {
  std::string name;
  std::string target;
  bool hard = false;
};

struct Run {
  e2e::RunResult result;
  Files before;  // the files given, links included
  Files after;
};

Run run_in(e2e::ScratchDir& dir, const std::string& program, const Files& given,
           const std::vector<Link>& links, const std::string& typed, unsigned seconds = 60) {
  for (const auto& [name, bytes] : given) e2e::write_file(dir.work() / name, bytes);
  for (const Link& l : links) {
    if (l.hard)
      fs::create_hard_link(dir.work() / l.target, dir.work() / l.name);
    else
      fs::create_symlink(l.target, dir.work() / l.name);
  }
  Run run;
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
void check_run(const Run& run, const Expected& want, const std::string& what) {
  SCOPED_TRACE(what);
  const e2e::RunResult& r = run.result;
  EXPECT_FALSE(r.signaled) << r.console;
  EXPECT_EQ(r.status, want.status) << r.console;
  EXPECT_TRUE(ends_with(r.console, want.console_end))
      << "console ends: " << r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 200));
  EXPECT_EQ(r.errors, "");
  Files expected = run.before;
  if (want.result) expected[want.result] = want.holds;
  EXPECT_EQ(run.after, expected);
}

// ---------------------------------------------------------------------------
// Bad files and keys: the message, the status, and nothing lost

const std::string kSymPrompt =
    "\n                Enter file name                 "
    "\n  (mat - <ENTER>, *.mat - <file name> <ENTER>): ";
const std::string kCalPrompt =
    "\n                Enter file name                 "
    "\n  (out - <ENTER>, *.out - <file name> <ENTER>): ";
const std::string kRetry = "\n            (1 - retry , 2 - exit ): ";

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
  auto mat = [](const std::string& text) {
    return Files{{"setup.sym", kNoSplits}, {"m.mat", text}};
  };
  const std::string input_ended = "\n            Input ended: no file name given!\n";
  const std::string no_answer = "\n            Input ended: no answer given!\n";
  const std::string cannot_open = "\n            Cannot open *.mat file   " + kRetry;
  auto line = [](const std::string& what) { return "\n         " + what + " of m.mat file!"; };
  const std::string header = "% t\r\n\r\n";
  check_bad_inputs(SYMEXP_BIN, {
      {"no setup.sym", {{"m.mat", kExampleMat}}, {}, "m.mat\n",
       {"\n    Cannot open setup.sym file!", 1, nullptr, ""}},
      {"no matrix file, exit chosen", ok, {}, "none.mat\n2\n", {cannot_open, 1, "none.out", ""}},
      {"keys end inside the name", ok, {}, "m.ma", {input_ended, 1, nullptr, ""}},
      {"keys end at the question", ok, {}, "none.mat\n", {no_answer, 1, "none.out", ""}},
      {"control keys in the name", ok, {}, "\b\x01\x7f\n",
       {no_answer, 1, "\b\x01\x7f.out", ""}},
      {"result file in a missing directory", ok, {}, "nodir/m.mat\n",
       {"\n            Cannot create nodir/m.out file!", 1, nullptr, ""}},
      {"unknown line kind", mat("t\na1 1 1 3\n?\n"), {}, "m.mat\n",
       {"\n         Cannot execution m.mat file!", 1, "m.out", header + "a1=3;\r\n"}},
      {"line that begins with a blank", mat("t\nb1 1 2\n a1 1 1 3\n"), {}, "m.mat\n",
       {"\n         Cannot execution m.mat file!", 1, "m.out", header + "b1=2;\r\n"}},
      {"bytes that are no text", mat("\x7f\xff\x01\n\x80\x00\xfe\n"), {}, "m.mat\n",
       {"\n         Cannot execution m.mat file!", 1, "m.out", "% \x7f\xff\x01\r\n\r\n"}},
      {"row beyond 190", mat("t\na1 1 1 3\na2 191 1 1\n"), {}, "m.mat\n",
       {line("Row or column 191 is outside 1 to 190 in line 3"), 1, "m.out",
        header + "a1=3;\r\n"}},
      {"name of ten characters", mat("t\nb1 1 2\na1234567890 1 1 1\n"), {}, "m.mat\n",
       {line("Name 1234567890 is longer than 9 characters in line 3"), 1, "m.out",
        header + "b1=2;\r\n"}},
      {"501 coefficients", mat("t\n" + repeat("a 1 1 1\n", 501)), {}, "m.mat\n",
       {line("Too many coefficients and ideal entries (more than 500) in line 502"), 1,
        "m.out", header + repeat("a=1;\r\n", 500)}},
      {"201 right-hand sides", mat("t\n" + repeat("b 1 1\n", 201)), {}, "m.mat\n",
       {line("Too many right-hand-side entries (more than 200) in line 202"), 1, "m.out",
        header + repeat("b=1;\r\n", 200)}},
      // Creating the result file would empty a file the user gave.
      {"NUL typed: the result name reads as the matrix file's",
       {{"setup.sym", kNoSplits}, {"a", kExampleMat}}, {}, std::string("a\0.mat\n", 7),
       {"\n            The result file a would overwrite the matrix file!\n" + kSymPrompt +
            input_ended,
        1, nullptr, ""}},
      {"result name is a link to the matrix file", ok, {{"m.out", "m.mat"}}, "m.mat\n",
       {"\n            The result file m.out would overwrite the matrix file!\n" + kSymPrompt +
            input_ended,
        1, nullptr, ""}},
      {"result name is a hard link to setup.sym", mat(kExampleMat), {{"m.out", "setup.sym", true}},
       "m.mat\n",
       {"\n            The result file m.out would overwrite setup.sym!\n" + kSymPrompt +
            input_ended,
        1, nullptr, ""}},
  });
}

TEST(BadInput, ExpcalcStopsWithItsMessageAndLosesNothing) {
  const std::string head = "% t\r\n";
  const Files ok = {{"setup.cal", kPrintAll}, {"e.out", head + "a=1;\r\n"}};
  auto out = [&](const std::string& statements) {
    return Files{{"setup.cal", kPrintAll}, {"e.out", head + "a=1;\r\n" + statements}};
  };
  const std::string no_name = "\n\n            No file name: the input has ended \n";
  const std::string no_answer = "\n\n            No answer: the input has ended \n";
  // An error in the expression file leaves the header line alone in the result.
  auto error = [&](const std::string& message) {
    return Expected{message, 1, "e.clc", head};
  };
  check_bad_inputs(EXPCALC_BIN, {
      {"no setup.cal", {{"e.out", head}}, {}, "e.out\n",
       {"\n    Cannot open setup.cal file!", 1, nullptr, ""}},
      {"no expression file, exit chosen", ok, {}, "none.out\n2\n",
       {"\n            Cannot open *.out file   " + kRetry, 1, "none.clc", ""}},
      {"keys end inside the name", ok, {}, "e.o", {no_name, 1, nullptr, ""}},
      {"keys end at the question", ok, {}, "none.out\n", {no_answer, 1, "none.clc", ""}},
      {"result file in a missing directory", ok, {}, "nodir/e.out\n2\n",
       {"\n            Cannot create nodir/e.clc file   " + kRetry, 1, nullptr, ""}},
      {"name not defined", out("x=a+b;\r\n"), {}, "e.out\n",
       error("\n\n\r Not defined identifier b \n")},
      {"operator where a name begins", out("(x=1;\r\n"), {}, "e.out\n",
       error("\n\n\rBad character in identifier '(' \n")},
      {"defined name of eleven characters", out("abcdefghijk=1;\r\n"), {}, "e.out\n",
       error("\n\n\r abcdefghij... - identifier too long \n")},
      {"'=' inside an expression", out("x=a=1;\r\n"), {}, "e.out\n",
       error("\n\n\r Bad character in expression: 'a=' \n")},
      {"'(' right after a name", out("x=a(1);\r\n"), {}, "e.out\n",
       error("\n\n\rSign missing before the begin parenthesis: '+','-','*' or '/' : a( \n")},
      {"token of 21 characters", out("x=abcdefghijklmnopqrstu;\r\n"), {}, "e.out\n",
       error("\n\n\r Identifier too long: abcdefghijklmnopqrs...\n")},
      {"exponent sign as the 20th character", out("x=123456789012345678e+1;\r\n"), {},
       "e.out\n", error("\n\n\rIdentifier too long: 123456789012345678e+...\n")},
      {"factor of 21 characters", out("x=a*abcdefghijklmnopqrstu;\r\n"), {}, "e.out\n",
       error("\n\n\r Identifier too long abcdefghijklmnopqrst...\n")},
      {"end right after '*'", out("x=a*"), {}, "e.out\n",
       error("\n\n\r Bad end of expression past '*'")},
      {"end after the sign behind '*'", out("x=a*-"), {}, "e.out\n",
       error("\n\n\r Bad end of expression past '*' ")},
      {"end inside a factor", out("x=a*a"), {}, "e.out\n",
       error("\n\n\r Bad end of expression past '*' ")},
      {"bytes that are no text", {{"setup.cal", kPrintAll}, {"e.out", "% \xff\r\n\x80\xff=\x01;"}},
       {}, "e.out\n", {"\n\n\r Not defined identifier \x01 \n", 1, "e.clc", "% \xff\r\n"}},
      {"nested one level too deep", out("x=" + nested(calc::kMaxDepth, "(", "a", ")") + ";"),
       {}, "e.out\n", error("\n\n\r Expression nested too deeply \n")},
      {"undefined name under 100000 levels", out("x=" + nested(100000, "a*-(", "zz", ")") + ";"),
       {}, "e.out\n", error("\n\n\r Not defined identifier zz \n")},
      // Creating the result file would empty a file the user gave.
      {"NUL typed: the result name reads as the expression file's",
       {{"setup.cal", kPrintAll}, {"x", head}}, {}, std::string("x\0.out\n", 7),
       {std::string("\n            x\0.out", 19) +
            " would be its own result file: give the name of an .out file\n" + kCalPrompt +
            no_name,
        1, nullptr, ""}},
      {"result name is a link to the expression file", ok, {{"e.clc", "e.out"}}, "e.out\n",
       {"\n            e.out would be its own result file: give the name of an .out file\n" +
            kCalPrompt + no_name,
        1, nullptr, ""}},
      {"result name is a link to setup.cal", ok, {{"e.clc", "setup.cal"}}, "e.out\n",
       {"\n            e.clc would overwrite setup.cal: give the name of an .out file\n" +
            kCalPrompt + no_name,
        1, nullptr, ""}},
  });
}

}  // namespace
