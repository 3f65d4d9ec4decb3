// symexp: writes the determinant of a sparse matrix and the numerators of
// Cramer's rule as formulas in the named matrix entries.
#include <cstdio>

#include "platform/big_stack.h"
#include "platform/command_line.h"
#include "platform/exit_signals.h"
#include "platform/fatal.h"
#include "symexp/driver/analyzer.h"

namespace {

// The options named in this text and the list that main hands to the command-line parser are kept
// separately, so a new option has to be entered in both.
const platform::ProgramText kText = {
    "symexp",
    "usage: symexp [FILE.mat]\n"
    "       symexp --shared [FILE.mat]\n"
    "       symexp [--shared] --powers [FILE.mat]\n"
    "       symexp --help | --version\n",
    "Writes the determinant of the sparse system that FILE.mat describes, and\n"
    "the numerator of Cramer's rule for every unknown it asks for, as formulas\n"
    "in the entry names into FILE.out (the name with its last four characters\n"
    "replaced by .out). Without FILE it asks for the name at a prompt. The\n"
    "settings come from setup.sym in the current directory.\n"
    "\n"
    "  --shared   write every sub-determinant that recurs once, as a statement\n"
    "             s1=...; of its own, and each use of it as its name: far\n"
    "             smaller result files, which expcalc reads as it reads others\n"
    "  --powers   write the determinant and every numerator by the powers of s\n"
    "             of the elements: one statement per power (d0=..., d1=...,\n"
    "             n1p0=..., ...), the sections as polynomials in s, and the\n"
    "             value line s=1; (a sweep over s evaluates polynomials only)\n"};

}  // namespace

int main(int argc, char** argv) {
  platform::install_exit_signals();
  const platform::CommandLine line =
      platform::parse_command_line(argc, argv, {"--shared", "--powers"});
  sym::Form form;
  if (line.has("--shared")) form.mode.emplace();
  // Independent of --shared: the two options may be given together.
  form.powers = line.has("--powers");
  // A status here means that the command line has been dealt with, so main returns before any
  // analysis starts.
  if (std::optional<int> status = platform::answer_command_line(line, kText)) return *status;
  // The expansion recurses once per element it takes out.
  constexpr std::size_t kStack = std::size_t{512} << 20;
  // The stack is 512 MiB, since its depth grows with the matrix.
  int status = platform::run_with_stack(kStack, [&] {
    // Fatal is caught inside the callback, so a fatal condition leaves it as an ordinary status.
    // Other exceptions are not handled here.
    try {
      return sym::run_analyzer(line.file, form);
    } catch (const platform::Fatal& f) {
      // The message goes to stdout, the same stream that is flushed below before the status is
      // returned.
      std::fputs(f.message.c_str(), stdout);
      return f.status;
    }
  });
  std::fflush(stdout);
  return status;
}
