// expcalc: evaluates the formulas of a result file of symexp with complex
// arithmetic and prints the chosen values; with --sweep, once per point of a
// table.
#include <cstdlib>
#include <iostream>
#include <new>
#include <thread>
#include <vector>

#include "expcalc/certify.h"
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
    "       expcalc [--bounds] [--most-bits N] [--sweep POINTS] [FILE.out]\n"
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
    "             output, and no result file is written\n"
    "\n"
    "Every printed value is certified: a running bound on its rounding error\n"
    "shows whether its printed digits are right, and where they may not be the\n"
    "file is evaluated again in more bits until they are. A value that stays\n"
    "uncertified at the limit is named in a note on standard error, and the run\n"
    "ends with status 3.\n"
    "\n"
    "  --bounds      print each value's error bound beside it (a sweep: a column\n"
    "             NAME bound per name)\n"
    "  --most-bits N the most bits of mantissa to evaluate again with (64: none\n"
    "             beyond extended precision; default 4096)\n"};

// The arguments with --sweep and its points file, and --most-bits and its
// number, taken out.
struct Arguments {
  std::vector<const char*> rest;
  std::optional<std::string> points;
  long most_bits = calc::kMostPreciseBits;
  std::string problem;
};

// The number of --most-bits, or 0 when it is none.
long bits_given(std::string_view text) {
  long bits = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || bits > calc::kMostPreciseBits * 64) return 0;
    bits = bits * 10 + (c - '0');
  }
  return bits >= calc::kExtendedBits && bits <= calc::kMostPreciseBits * 64 ? bits : 0;
}

Arguments take_sweep(int argc, char** argv) {
  Arguments a;
  a.rest.push_back(argv[0]);
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") options_end = true;
    if (!options_end && arg == "--most-bits") {
      if (i + 1 == argc || !bits_given(argv[i + 1])) {
        a.problem = "--most-bits needs a number of bits from 64 to 262144";
      } else {
        a.most_bits = bits_given(argv[++i]);
      }
    } else if (options_end || arg != "--sweep") {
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
int run(const platform::CommandLine& line, const Arguments& args, int max_depth) {
  calc::CertifyOptions options;
  options.show_bounds = line.has("--bounds");
  options.most_bits = args.most_bits;
  if (!args.points) return calc::run_expcalc(max_depth, line.file, options, std::cerr);
  calc::SweepFiles files;
  files.points = *args.points;
  files.expression = *line.file;
  // EXPCALC_UNSHARED=1 switches off the sharing of statements between the
  // points that a sweep evaluates again together (sweep.h), for tests.
  const char* unshared = std::getenv("EXPCALC_UNSHARED");
  bool share = !(unshared && std::string_view(unshared) == "1");
  return calc::run_sweep(files, std::cout, std::cerr, max_depth, options, share);
}

}  // namespace

int main(int argc, char** argv) {
  platform::install_exit_signals();
  Arguments args = take_sweep(argc, argv);
  platform::CommandLine line = platform::parse_command_line(static_cast<int>(args.rest.size()),
                                                            args.rest.data(), {"--bounds"});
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
      return run(line, args, big_stack ? calc::kMaxDepth : calc::kSmallStackDepth);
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
