// The chain a user runs, for the tests: cir2mat on a netlist, symexp on its
// matrix file, and expcalc on the result file with every value line set
// from the legend for a complex frequency s, as the frequency-response
// script does. Beside it, the matrix file solved numerically by a reader of
// the tests' own, to tell a fault of cir2mat from one of symexp.
#pragma once

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "tests/process.h"

namespace cir::testing {

using Complex = std::complex<long double>;

// One line of the legend, of either form. An entry at (row, column) is the
// element with the edges row -> 0 and column -> 0.
struct LegendRow {
  std::string name, what, kind;   // what: the element, or v(...) / i(...)
  long double value = 0;          // 0 where the legend has -
  int row = 0, column = 0;        // 0 where the legend has -
  int row_to = 0, column_to = 0;  // the other ends of the edges
  int power = 0;                  // of s, in the edge form
  bool edges = false;             // of the edge form's legend
};

std::vector<LegendRow> read_legend(const std::string& text);

// Every value line's value at s by name. Entry form: 1/value for a
// conductance, s*value for a capacitance, 1/(s*value) for an inductance,
// value for the others. Edge form: value * s^power (nullors have none).
std::map<std::string, Complex> entry_values(const std::vector<LegendRow>& legend, Complex s);

// The unknowns of a matrix file by their x-names, solved numerically with
// every value line's value from `values`: A and b built from the a, b, g, c
// lines, each nullor (o) a column for its norator's current and a row for
// its nullator's equation. Empty, with the reason in `failure`, for a line
// this reader does not take or a singular matrix.
std::map<std::string, Complex> solve_matrix_file(const std::string& mat,
                                                 const std::map<std::string, Complex>& values,
                                                 std::string& failure);

// setup.sym with the splits at two to five nodes off: the plainest expansion.
extern const std::string kSplitsOff;

class Chain {
 public:
  // Writes netlist as circuit.cir into dir.work() and runs cir2mat and
  // symexp there (each with the options given), with the splits at two to five
  // nodes off unless setup_sym says otherwise.
  Chain(const e2e::ScratchDir& dir, const std::string& netlist,
        const std::string& setup_sym = kSplitsOff,
        const std::vector<std::string>& cir2mat_options = {},
        const std::vector<std::string>& symexp_options = {});

  // "" while every program has done its work, else what went wrong.
  const std::string& failure() const { return failure_; }
  const e2e::RunResult& cir2mat_run() const { return cir2mat_; }
  const std::vector<LegendRow>& legend() const { return legend_; }

  // The unknowns at s, by what they are (v(out), i(V1)); empty after a
  // failure. The determinant at the same s is then det().
  std::map<std::string, Complex> evaluate(Complex s);
  Complex det() const { return det_; }

  // The same unknowns from the matrix file solved numerically, without
  // symexp and expcalc.
  std::map<std::string, Complex> solve(Complex s);

  // symexp's result file as it wrote it.
  const std::string& result_file() const { return out_; }

 private:
  const e2e::ScratchDir& dir_;
  std::string failure_;
  e2e::RunResult cir2mat_;
  std::vector<LegendRow> legend_;
  std::string mat_;  // cir2mat's matrix file
  std::string out_;  // symexp's result file
  Complex det_ = 0;
};

// name -> value of a .clc file that expcalc wrote in rectangular form.
std::map<std::string, Complex> printed(const std::string& clc);

// "re+imj" with all the digits, for messages.
std::string show(Complex z);

}  // namespace cir::testing
