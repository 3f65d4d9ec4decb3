// The chain a user runs, for the tests: cir2mat on a netlist, symexp on its
// matrix file, and expcalc on the result file with every value line set
// from the legend for a complex frequency s, as the frequency-response
// script does.
#pragma once

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "tests/process.h"

namespace cir::testing {

using Complex = std::complex<long double>;

struct LegendRow {
  std::string name, what, kind;  // what: the element, or v(...) / i(...)
  long double value = 0;         // 0 where the legend has -
  int row = 0, column = 0;       // 0 where the legend has -
};

std::vector<LegendRow> read_legend(const std::string& text);

// Every entry's value at s by name: 1/value for a conductance, s*value for
// a capacitance, 1/(s*value) for an inductance, value for the others.
std::map<std::string, Complex> entry_values(const std::vector<LegendRow>& legend, Complex s);

// setup.sym with the splits at two to five nodes off: the plainest expansion.
extern const std::string kSplitsOff;

class Chain {
 public:
  // Writes netlist as circuit.cir into dir.work() and runs cir2mat and
  // symexp there, with the splits at two to five nodes off unless
  // setup_sym says otherwise.
  Chain(const e2e::ScratchDir& dir, const std::string& netlist,
        const std::string& setup_sym = kSplitsOff);

  // "" while every program has done its work, else what went wrong.
  const std::string& failure() const { return failure_; }
  const e2e::RunResult& cir2mat_run() const { return cir2mat_; }
  const std::vector<LegendRow>& legend() const { return legend_; }

  // The unknowns at s, by what they are (v(out), i(V1)); empty after a
  // failure.
  std::map<std::string, Complex> evaluate(Complex s);

 private:
  const e2e::ScratchDir& dir_;
  std::string failure_;
  e2e::RunResult cir2mat_;
  std::vector<LegendRow> legend_;
  std::string out_;  // symexp's result file
};

// name -> value of a .clc file that expcalc wrote in rectangular form.
std::map<std::string, Complex> printed(const std::string& clc);

// "re+imj" with all the digits, for messages.
std::string show(Complex z);

}  // namespace cir::testing
