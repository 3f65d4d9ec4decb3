// expcalc: evaluates the formulas of a result file of symexp with complex
// arithmetic and prints the chosen values; with --sweep, once per point of a
// table.
#include <iostream>
#include <new>
#include <thread>
#include <vector>

#include "expcalc/driver.h"
#include "expcalc/reader.h"
#include "expcalc/sweep.h"
#include "platform/big_stack.h"
#include "platform/command_line.h"
#include "platform/exit_signals.h"
#include "platform/fatal.h"

namespace {

const platform::ProgramText kText = {
    "expcalc",
    "usage: expcalc [FILE.out]\n"
    "       expcalc --sweep POINTS FILE.out\n"
    "       expcalc --help | --version\n",
    "Evaluates every statement of FILE.out, a result file of symexp, with\n"
    "complex arithmetic and prints the values that setup.cal (in the current\n"
    "directory) selects, on the console and into FILE.clc (the name with its\n"
    "last four characters replaced by .clc). Without FILE it asks for the\n"
    "name at a prompt.\n"
    "\n"
    "  --sweep POINTS  evaluate FILE.out once per row of POINTS, a tab-separated\n"
    "             table whose first line names value lines of FILE.out and whose\n"
    "             rows give their values; one row per point goes to standard\n"
    "             output, and no result file is written\n"};

// The arguments with --sweep and its points file taken out.
struct Arguments {
  std::vector<const char*> rest;
  std::optional<std::string> points;
  std::string problem;
};

Arguments take_sweep(int argc, char** argv) {
  Arguments a;
  a.rest.push_back(argv[0]);
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") options_end = true;
    if (options_end || arg != "--sweep") {
      a.rest.push_back(argv[i]);
    } else if (i + 1 == argc) {
      a.problem = "--sweep needs the points file";
    } else if (a.points) {
      a.problem = "one --sweep only";
    } else {
      a.points = argv[++i];
    }
  }
  return a;
}

// The run in the mode the command line asks for.
int run(const platform::CommandLine& line, const std::optional<std::string>& points,
        int max_depth) {
  if (!points) return calc::run_expcalc(max_depth, line.file);
  calc::SweepFiles files;
  files.points = *points;
  files.expression = *line.file;
  return calc::run_sweep(files, std::cout, std::cerr, max_depth);
}

}  // namespace

int main(int argc, char** argv) {
  platform::install_exit_signals();
  Arguments args = take_sweep(argc, argv);
  platform::CommandLine line =
      platform::parse_command_line(static_cast<int>(args.rest.size()), args.rest.data());
  if (line.action == platform::CommandLine::Action::kRun) {
    if (args.problem.empty() && args.points && !line.file) {
      args.problem = "--sweep needs FILE.out";
    }
    if (!args.problem.empty()) {
      line.action = platform::CommandLine::Action::kBadUsage;
      line.problem = args.problem;
    }
  }
  if (std::optional<int> status = platform::answer_command_line(line, kText)) return *status;
  // A sweep's standard output holds its rows only; its messages go to
  // standard error.
  std::ostream& messages = args.points ? std::cerr : std::cout;
  const std::thread::id main_thread = std::this_thread::get_id();
  // The evaluator recurses once per parenthesis level.
  int status = platform::run_with_stack(calc::kEvaluatorStack, [&] {
    // Without a thread of its own the run keeps to the ordinary stack.
    bool big_stack = std::this_thread::get_id() != main_thread;
    try {
      return run(line, args.points, big_stack ? calc::kMaxDepth : calc::kSmallStackDepth);
    } catch (const platform::Fatal& f) {
      messages << f.message;
      return f.status;
    } catch (const std::bad_alloc&) {
      messages << "\n\r Insufficient memory !!! \n";
      return 1;
    }
  });
  std::cout.flush();
  return status;
}
