/*
 * Runs cir2mat, symexp and expcalc in a scratch directory and turns their files back into numbers
 * for the tests. A Chain does the symbolic part once, on construction: it checks the matrix file
 * against the legend and keeps the legend and the result text in memory. Each evaluation puts the
 * numbers for one s into that text, runs expcalc on it and reads the values back. A failure is
 * kept in failure_ and makes evaluations return nothing.
 */
#include "cir2mat/test_chain.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace cir::testing {
namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) f.push_back(field);
  return f;
}

int number_or_zero(const std::string& text) { return text == "-" ? 0 : std::atoi(text.c_str()); }

// A number as expcalc reads it: at most 20 characters to a token, and 0
// as "0" (a token that reads as the number 0 but has other digits than 0,
// such as 0.0e+00, is taken for a name).
std::string number(long double x) {
  if (x == 0) return "0";
  char text[40];
  // Thirteen significant digits keep to the limit: sign, digit, point, 12 digits and an exponent
  // such as e+100 make 20 characters.
  std::snprintf(text, sizeof text, "%.12Le", x);
  return text;
}

std::string value_text(Complex z) {
  // A zero part is left out, so 0 gives just 0. With both parts present the sign of the imaginary
  // part serves as the operator and its magnitude follows.
  if (z.imag() == 0) return number(z.real());
  if (z.real() == 0) return number(z.imag()) + "j";
  return number(z.real()) + (z.imag() < 0 ? "-" : "+") + number(std::abs(z.imag())) + "j";
}

// The result file with each value line name=...; set to values[name].
std::string with_values(const std::string& out, const std::map<std::string, Complex>& values) {
  std::string result;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    // A line that holds = is not empty, so line[0] exists. The replacement ends in a carriage
    // return of its own because the old line, with whatever ended it before the newline, is
    // discarded.
    if (eq != std::string::npos && (line[0] == 'a' || line[0] == 'b')) {
      auto v = values.find(line.substr(0, eq));
      if (v != values.end()) line = v->first + "=" + value_text(v->second) + ";\r";
    }
    result += line + "\n";
  }
  return result;
}

}  // namespace

std::map<std::string, Complex> printed(const std::string& clc) {
  std::map<std::string, Complex> values;
  std::istringstream lines(clc);
  std::string line;
  std::getline(lines, line);  // the title
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const char* p = line.c_str() + eq + 1;
    char* end = nullptr;
    const long double re = std::strtold(p, &end);
    long double im = 0;
    while (*end == ' ') ++end;
    // The sign is read apart from the digits because blanks may stand between them, which strtold
    // skips: 3 - 2j gives 3 and -2.
    if (*end == '+' || *end == '-') im = (*end == '-' ? -1 : 1) * std::strtold(end + 1, nullptr);
    values[line.substr(0, eq)] = {re, im};
  }
  return values;
}

namespace {

// Where the matrix file and the legend disagree: each entry line must be
// the legend's line of the same place, with the value the legend gives
// for s = 1; each unknown line its unknown. "" when they agree.
std::string mismatch(const std::string& mat, const std::vector<LegendRow>& legend) {
  // At s = 1 a capacitance gives its value and an inductance 1/value, so the entries are real and
  // comparable with the plain numbers of the matrix file.
  const std::map<std::string, Complex> at_one = entry_values(legend, 1);
  std::istringstream lines(mat);
  std::string line;
  std::getline(lines, line);  // the title
  std::size_t next = 0;
  while (std::getline(lines, line) && line != ".e") {
    if (line.empty() || line[0] == '*') continue;
    std::istringstream tok(line);
    std::string name;
    int row = 0, column = 0;
    long double value = 0;
    tok >> name;
    // A line with a leading dot carries only a column, one beginning with a has row, column and
    // value, and the others row and value. What a line lacks stays 0, which is also what
    // read_legend stores for a dash.
    if (name[0] == '.') {
      name = name.substr(1);
      tok >> column;
    } else if (name[0] == 'a') {
      tok >> row >> column >> value;
    } else {
      tok >> row >> value;
    }
    if (next == legend.size()) return "more lines than the legend has: " + line;
    const LegendRow& r = legend[next++];
    // The order of the tests matters: at_one has no unknowns, so at() would throw for one, or for
    // a name that differs from the legend's. The tolerance is relative, so a value of 0 must match
    // exactly.
    if (r.name != name || r.row != row || r.column != column ||
        (r.kind != "unknown" && std::abs(at_one.at(name) - value) > 1e-15L * std::abs(value)))
      return "the legend says " + r.name + " " + std::to_string(r.row) + " " +
             std::to_string(r.column) + " " + show(r.kind == "unknown" ? 0 : at_one.at(r.name)) +
             " for the line " + line;
  }
  return next == legend.size() ? "" : "the legend has more lines than the matrix file";
}

}  // namespace

const std::string kSplitsOff =
    "Five-node split\n0 0\nFour-node split\n0 0\nThree-node split\n0 0\nTwo-node split\n0 0\n";

std::vector<LegendRow> read_legend(const std::string& text) {
  std::vector<LegendRow> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = fields(line);
    if (f.size() != 6) continue;
    rows.push_back({f[0], f[1], f[2], f[3] == "-" ? 0 : std::strtold(f[3].c_str(), nullptr),
                    number_or_zero(f[4]), number_or_zero(f[5])});
  }
  return rows;
}

// A capacitance of 2 at s = 3j gives 6j, and an inductance of 2 at s = 0.5j gives 1/j = -1j. s
// must not be 0 where the legend has an inductance.
std::map<std::string, Complex> entry_values(const std::vector<LegendRow>& legend, Complex s) {
  std::map<std::string, Complex> values;
  for (const LegendRow& r : legend) {
    if (r.kind == "unknown") continue;
    Complex v = r.value;
    if (r.kind == "conductance") v = 1.0L / r.value;
    if (r.kind == "capacitance") v = s * r.value;
    if (r.kind == "inductance") v = 1.0L / (s * r.value);
    values[r.name] = v;
  }
  return values;
}

// dir is kept by reference and must outlive the Chain, as evaluate works in it again.
Chain::Chain(const e2e::ScratchDir& dir, const std::string& netlist, const std::string& setup_sym)
    : dir_(dir) {
  e2e::write_file(dir.work() / "circuit.cir", netlist);
  e2e::write_file(dir.work() / "setup.sym", setup_sym);
  cir2mat_ = e2e::run_program(CIR2MAT_BIN, dir, "", {.args = {"circuit.cir"}});
  if (cir2mat_.status != 0) {
    failure_ = "cir2mat: " + cir2mat_.errors;
    return;
  }
  legend_ = read_legend(e2e::read_file(dir.work() / "circuit.legend"));
  failure_ = mismatch(e2e::read_file(dir.work() / "circuit.mat"), legend_);
  if (!failure_.empty()) return;
  const e2e::RunResult sym = e2e::run_program(SYMEXP_BIN, dir, "circuit.mat\n");
  if (sym.status != 0) failure_ = "symexp: " + sym.console;
  out_ = e2e::read_file(dir.work() / "circuit.out");
}

std::map<std::string, Complex> Chain::evaluate(Complex s) {
  if (!failure_.empty()) return {};
  std::map<std::string, std::string> what;  // unknown name -> v(...)
  for (const LegendRow& r : legend_)
    if (r.kind == "unknown") what[r.name] = r.what;
  // The unknowns are the last statements of the result file.
  e2e::write_file(dir_.work() / "setup.cal", "[precision]\n16\n[notation]\n0\n[lastcount]\n" +
                                                 std::to_string(what.size()) + "\n[list]\nx;\n");
  // The values go into out_, the text kept in memory, and not into the file that an earlier call
  // overwrote, so evaluate can be called again with another s.
  e2e::write_file(dir_.work() / "circuit.out", with_values(out_, entry_values(legend_, s)));
  const e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir_, "circuit.out\n");
  if (calc.status != 0) {
    failure_ = "expcalc: " + calc.console;
    return {};
  }
  std::map<std::string, Complex> result;
  for (const auto& [name, value] : printed(e2e::read_file(dir_.work() / "circuit.clc")))
    if (what.count(name)) result[what[name]] = value;
  return result;
}

// The + flag prints the sign of the imaginary part in either case: {1, -2} gives 1-2j and {1, 0}
// gives 1+0j.
std::string show(Complex z) {
  char text[96];
  std::snprintf(text, sizeof text, "%.19Lg%+.19Lgj", z.real(), z.imag());
  return text;
}

}  // namespace cir::testing
