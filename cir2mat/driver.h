// The command line of cir2mat:
//   cir2mat [--entries] CIRCUIT.cir   writes CIRCUIT.mat and CIRCUIT.legend,
//                                      with each element once, as edges, or
//                                      with --entries as matrix entries
//   cir2mat --help | --version
// Messages go to `err` as FILE:LINE: error|warning: TEXT, followed by the
// line they are about; the report of the files written goes to `out`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cir {

constexpr int kExitWritten = 0;
constexpr int kExitError = 1;  // nothing was written
constexpr int kExitUsage = 2;

// args are the arguments after the program name.
int run_cir2mat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cir
