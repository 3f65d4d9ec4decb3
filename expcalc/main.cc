// expcalc: evaluates the formulas of a result file of symexp with complex
// arithmetic and prints the chosen values.
#include <iostream>
#include <new>
#include <thread>

#include "expcalc/driver.h"
#include "expcalc/reader.h"
#include "platform/big_stack.h"
#include "platform/command_line.h"
#include "platform/exit_signals.h"
#include "platform/fatal.h"

namespace {

const platform::ProgramText kText = {
    "expcalc",
    "usage: expcalc [FILE.out]\n"
    "       expcalc --help | --version\n",
    "Evaluates every statement of FILE.out, a result file of symexp, with\n"
    "complex arithmetic and prints the values that setup.cal (in the current\n"
    "directory) selects, on the console and into FILE.clc (the name with its\n"
    "last four characters replaced by .clc). Without FILE it asks for the\n"
    "name at a prompt.\n"};

}  // namespace

int main(int argc, char** argv) {
  platform::install_exit_signals();
  const platform::CommandLine line = platform::parse_command_line(argc, argv);
  if (std::optional<int> status = platform::answer_command_line(line, kText)) return *status;
  const std::thread::id main_thread = std::this_thread::get_id();
  // The evaluator recurses once per parenthesis level.
  int status = platform::run_with_stack(calc::kEvaluatorStack, [&] {
    // Without a thread of its own the run keeps to the ordinary stack.
    bool big_stack = std::this_thread::get_id() != main_thread;
    try {
      return calc::run_expcalc(big_stack ? calc::kMaxDepth : calc::kSmallStackDepth, line.file);
    } catch (const platform::Fatal& f) {
      std::cout << f.message;
      return f.status;
    } catch (const std::bad_alloc&) {
      std::cout << "\n\r Insufficient memory !!! \n";
      return 1;
    }
  });
  std::cout.flush();
  return status;
}
