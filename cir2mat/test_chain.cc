/*
 * Runs a netlist through cir2mat, symexp and expcalc to get its unknowns at a complex frequency,
 * and solves the same matrix file numerically for comparison. The constructor of Chain runs the
 * first two programs and keeps the legend, matrix and result text in memory; evaluate() and
 * solve() start from these for each s. The legend links the two ways: it gives the value lines
 * their numbers at s and turns x-names into v(...) or i(...). Once failure_ is set, both return
 * empty maps.
 */
#include "cir2mat/test_chain.h"

#include <Eigen/Dense>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace cir::testing {
namespace {

// An empty field between two tabs is kept, but one after the last tab is not: "a\t\tb" gives three
// fields, "a\t" one. read_legend goes by this count.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) f.push_back(field);
  return f;
}

int number_or_zero(const std::string& text) { return text == "-" ? 0 : std::atoi(text.c_str()); }

// A number as expcalc reads it: at most 20 characters to a token (an
// imaginary number's j included), and 0 as "0" (a token that reads as the
// number 0 but has other digits than 0, such as 0.0e+00, is taken for a
// name). 14 digits where the exponent has two.
std::string number(long double x) {
  if (x == 0) return "0";
  char text[40];
  std::snprintf(text, sizeof text, "%.13Le", std::abs(x));
  // 1.2345678901234e+05 has 19 characters, which leaves one for the j. With an exponent such as
  // e+100 it would have 20, so a digit is dropped. The sign is put in front afterwards and is not
  // counted.
  if (std::strlen(text) > 19) std::snprintf(text, sizeof text, "%.12Le", std::abs(x));
  return (x < 0 ? "-" : "") + std::string(text);
}

std::string value_text(Complex z) {
  if (z.imag() == 0) return number(z.real());
  if (z.real() == 0) return number(z.imag()) + "j";
  // The sign of the imaginary part stands between the parts and number() gets its absolute value,
  // so 3-4j is never written with "+-".
  return number(z.real()) + (z.imag() < 0 ? "-" : "+") + number(std::abs(z.imag())) + "j";
}

// The result file with each value line name=...; set to values[name].
std::string with_values(const std::string& out, const std::map<std::string, Complex>& values) {
  std::string result;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && (line[0] == 'a' || line[0] == 'b')) {
      auto v = values.find(line.substr(0, eq));
      // getline takes off only the \n, so a \r at the end of an untouched line stays; a line built
      // anew has to bring its own. Names not in values keep the line they have.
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
    // For "1.5 - 2.5j", the first strtold stops behind 1.5 and the blanks are skipped. The '-'
    // then gives the sign, and strtold from behind it passes over the next blank and reads 2.5, so
    // im is -2.5.
    if (*end == '+' || *end == '-') im = (*end == '-' ? -1 : 1) * std::strtold(end + 1, nullptr);
    values[line.substr(0, eq)] = {re, im};
  }
  return values;
}

namespace {

// One line of a matrix file that cir2mat writes, every field given.
struct MatLine {
  char kind = 0;                   // a, b, g, o, c, or . for an unknown
  std::string name;                // as the result file and the legend name it: aR1, bI1, oO1, xout
  int i = 0, j = 0, k = 0, l = 0;  // a: i row, k column; b: i row
  long double value = 0;
  int power = 0;
};

// The lines up to .e, comments left out; false for a line not read here.
bool read_lines(const std::string& mat, std::vector<MatLine>& result, std::string& failure) {
  std::istringstream lines(mat);
  std::string line;
  std::getline(lines, line);  // the title
  while (std::getline(lines, line) && line != ".e") {
    if (line.empty() || line[0] == '*') continue;
    std::istringstream tok(line);
    MatLine m;
    std::string name;
    tok >> name;
    m.kind = name[0];
    m.name = name.substr(1);
    // The first letter decides which fields follow and how the legend names the line: gR1 becomes
    // aR1 and cI1 becomes bI1, while .xout is just xout.
    switch (m.kind) {
      case '.':
        tok >> m.k;
        break;
      case 'a':
        m.name = "a" + m.name;
        tok >> m.i >> m.k >> m.value;
        break;
      case 'b':
        m.name = "b" + m.name;
        tok >> m.i >> m.value;
        break;
      case 'g':
        m.name = "a" + m.name;
        tok >> m.i >> m.j >> m.k >> m.l >> m.value >> m.power;
        break;
      case 'o':
        m.name = "o" + m.name;
        tok >> m.i >> m.j >> m.k >> m.l;
        break;
      case 'c':
        m.name = "b" + m.name;
        tok >> m.i >> m.j >> m.value;
        break;
      default:
        failure = "a line not read here: " + line;
        return false;
    }
    std::string rest;
    // The order matters: a missing or unreadable field has failed the stream already, whereas the
    // read of rest is expected to find nothing. With "aR1 1 2 0.5 7" the 7 lands in rest and the
    // line is refused.
    if (tok.fail() || tok >> rest) {
      failure = "a line with other fields than cir2mat writes: " + line;
      return false;
    }
    result.push_back(m);
  }
  return true;
}

// Where the matrix file and the legend disagree: each line must be the
// legend's line of the same place, with the value the legend gives for
// s = 1; each unknown line its unknown. "" when they agree.
std::string mismatch(const std::string& mat, const std::vector<LegendRow>& legend) {
  // The matrix file's values carry no s, so at s = 1 the legend must give the same numbers: a
  // conductance listed as 1000 in the entry form gives 0.001, a capacitance its plain value.
  const std::map<std::string, Complex> at_one = entry_values(legend, 1);
  std::vector<MatLine> lines;
  std::string failure;
  if (!read_lines(mat, lines, failure)) return failure;
  std::size_t next = 0;
  for (const MatLine& m : lines) {
    // The line's name as the matrix file has it: the a or b that read_lines put in front is
    // replaced by the kind, so aR1 of a g line is shown as gR1.
    const std::string shown = m.kind + m.name.substr(m.kind == '.' ? 0 : 1);
    if (next == legend.size()) return "more lines than the legend has: " + shown;
    const LegendRow& r = legend[next++];
    // entry_values leaves these two kinds out, so at() below would throw for them.
    const bool valued = r.kind != "unknown" && r.kind != "nullor";
    // Fields that a kind of line lacks stay 0 in MatLine, so the legend must have 0 or - there.
    // The tolerance is relative to the matrix file's value, so a 0 must be met exactly.
    if (r.name != m.name || r.row != m.i || r.row_to != m.j || r.column != m.k ||
        r.column_to != m.l || r.power != m.power ||
        (valued && std::abs(at_one.at(r.name) - m.value) > 1e-15L * std::abs(m.value)))
      return "the legend's line of " + r.name + " does not say what the matrix file's " + shown +
             " says";
  }
  return next == legend.size() ? "" : "the legend has more lines than the matrix file";
}

// "i j" or "i" of the edge form's legend; "-" is 0.
void read_edge(const std::string& text, int& from, int& to) {
  std::istringstream in(text);
  std::string a, b;
  in >> a >> b;
  // "2 5" gives 2 and 5; "2" alone gives 2 and 0, an edge to ground.
  from = a.empty() ? 0 : number_or_zero(a);
  to = b.empty() ? 0 : number_or_zero(b);
}

// How long symexp and expcalc may take.
constexpr unsigned kSeconds = 300;

}  // namespace

const std::string kSplitsOff =
    "Five-node split\n0 0\nFour-node split\n0 0\nThree-node split\n0 0\nTwo-node split\n0 0\n";

std::vector<LegendRow> read_legend(const std::string& text) {
  std::vector<LegendRow> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the heading
  // The heading alone decides the form: seven fields for the edge form, otherwise six are
  // expected. Lines with another number of fields are passed over.
  const bool edges = fields(line).size() == 7;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = fields(line);
    if (f.size() != (edges ? 7u : 6u)) continue;
    LegendRow r{f[0], f[1], f[2], f[3] == "-" ? 0 : std::strtold(f[3].c_str(), nullptr)};
    r.edges = edges;
    if (edges) {
      r.power = number_or_zero(f[4]);
      read_edge(f[5], r.row, r.row_to);
      read_edge(f[6], r.column, r.column_to);
    } else {
      r.row = number_or_zero(f[4]);
      r.column = number_or_zero(f[5]);
    }
    rows.push_back(r);
  }
  return rows;
}

std::map<std::string, Complex> entry_values(const std::vector<LegendRow>& legend, Complex s) {
  std::map<std::string, Complex> values;
  for (const LegendRow& r : legend) {
    if (r.kind == "unknown" || r.kind == "nullor") continue;
    // Edge form values need no inversion by kind, only their power of s. At most one of the two
    // loops runs: 0.5 with power -1 at s = 2 gives 0.25, with power 2 it gives 2.
    if (r.edges) {
      Complex v = r.value;
      for (int p = 0; p < r.power; ++p) v *= s;
      for (int p = 0; p > r.power; --p) v /= s;
      values[r.name] = v;
      continue;
    }
    Complex v = r.value;
    if (r.kind == "conductance") v = 1.0L / r.value;
    if (r.kind == "capacitance") v = s * r.value;
    // Dividing by s means that s must not be 0 for a legend with inductances; the same goes for
    // negative powers above.
    if (r.kind == "inductance") v = 1.0L / (s * r.value);
    values[r.name] = v;
  }
  return values;
}

std::map<std::string, Complex> solve_matrix_file(const std::string& mat,
                                                 const std::map<std::string, Complex>& values,
                                                 std::string& failure) {
  std::vector<MatLine> lines;
  if (!read_lines(mat, lines, failure)) return {};
  int n = 0;
  for (const MatLine& m : lines) n = std::max({n, m.i, m.j, m.k, m.l});
  const int rows = n;
  // Each nullor brings one more unknown and one more equation, so the matrix stays square. With 5
  // as the largest number and two nullors, n is 7 and the nullors take rows and columns 6 and 7.
  for (const MatLine& m : lines) n += m.kind == 'o';
  Eigen::MatrixXcd a = Eigen::MatrixXcd::Zero(n, n);
  Eigen::VectorXcd b = Eigen::VectorXcd::Zero(n);
  // Nodes count from 1 in the file and from 0 in Eigen. Node 0 is ground, which has no row or
  // column, so whatever falls there is dropped.
  auto add = [&](int r, int c, std::complex<double> v) {
    if (r > 0 && c > 0) a(r - 1, c - 1) += v;
  };
  // An element between nodes 1 and 2, edges(1, 2, 1, 2, v), puts v at (1,1) and (2,2) and -v at
  // (1,2) and (2,1). With j and l at 0 only (i,k) is left, which is what an a line writes.
  auto edges = [&](int i, int j, int k, int l, std::complex<double> v) {
    add(i, k, v), add(i, l, -v), add(j, k, -v), add(j, l, v);
  };
  auto value = [&](const std::string& name) {
    // A name without a value counts as 0 instead of throwing.
    const Complex v = values.count(name) ? values.at(name) : Complex(0);
    return std::complex<double>(static_cast<double>(v.real()), static_cast<double>(v.imag()));
  };
  int extra = rows;
  for (const MatLine& m : lines) {
    if (m.kind == 'a') add(m.i, m.k, value(m.name));
    if (m.kind == 'g') edges(m.i, m.j, m.k, m.l, value(m.name));
    if (m.kind == 'o') {  // the norator's current, the nullator's equation
      ++extra;
      // The first call puts 1 and -1 in column extra, so the norator's current enters the
      // equations of i and j with opposite signs. The second makes row extra say x(k) - x(l) = 0;
      // its right side stays 0, since b and c lines reach only the first rows.
      edges(m.i, m.j, extra, 0, 1);
      edges(extra, 0, m.k, m.l, 1);
    }
    if ((m.kind == 'b' || m.kind == 'c') && m.i > 0) b(m.i - 1) += value(m.name);
    if (m.kind == 'c' && m.j > 0) b(m.j - 1) -= value(m.name);
  }
  const Eigen::FullPivLU<Eigen::MatrixXcd> lu(a);
  // Without this test, solve() would return numbers for a singular matrix too.
  if (!lu.isInvertible()) {
    failure = "the matrix file's equations are singular";
    return {};
  }
  const Eigen::VectorXcd x = lu.solve(b);
  std::map<std::string, Complex> result;
  for (const MatLine& m : lines)
    if (m.kind == '.') result[m.name] = {x(m.k - 1).real(), x(m.k - 1).imag()};
  return result;
}

// dir is kept by reference and must outlive the Chain, since evaluate() writes files and runs
// expcalc in it.
Chain::Chain(const e2e::ScratchDir& dir, const std::string& netlist, const std::string& setup_sym,
             const std::vector<std::string>& cir2mat_options,
             const std::vector<std::string>& symexp_options)
    : dir_(dir) {
  e2e::write_file(dir.work() / "circuit.cir", netlist);
  e2e::write_file(dir.work() / "setup.sym", setup_sym);
  std::vector<std::string> args = cir2mat_options;
  args.push_back("circuit.cir");
  cir2mat_ = e2e::run_program(CIR2MAT_BIN, dir, "", {.args = args});
  if (cir2mat_.status != 0) {
    failure_ = "cir2mat: " + cir2mat_.errors;
    return;
  }
  legend_ = read_legend(e2e::read_file(dir.work() / "circuit.legend"));
  mat_ = e2e::read_file(dir.work() / "circuit.mat");
  failure_ = mismatch(mat_, legend_);
  // evaluate() and solve() take their values from the legend by name, so a legend that disagrees
  // with the matrix file would spoil both results.
  if (!failure_.empty()) return;
  std::vector<std::string> symexp_args = symexp_options;
  // With options, the file name goes last among the arguments; without them symexp gets no
  // arguments and is given the name on its input.
  if (!symexp_args.empty()) symexp_args.push_back("circuit.mat");
  // The 741 in the edge form takes symexp a second, and a minute under
  // the sanitizers on a loaded machine.
  const e2e::RunResult sym =
      e2e::run_program(SYMEXP_BIN, dir, symexp_args.empty() ? "circuit.mat\n" : "",
                       {.args = symexp_args, .seconds = kSeconds});
  // No return here: out_ is read even when symexp fails, and failure_ keeps evaluate() from using
  // it.
  if (sym.status != 0) failure_ = "symexp: " + sym.console;
  out_ = e2e::read_file(dir.work() / "circuit.out");
}

std::map<std::string, Complex> Chain::evaluate(Complex s) {
  if (!failure_.empty()) return {};
  std::map<std::string, std::string> what;  // unknown name -> v(...)
  for (const LegendRow& r : legend_)
    if (r.kind == "unknown") what[r.name] = r.what;
  // The unknowns are the last statements of the result file, after det.
  e2e::write_file(dir_.work() / "setup.cal", "[precision]\n16\n[notation]\n0\n[lastcount]\n" +
                                                 std::to_string(what.size() + 1) +
                                                 "\n[list]\nx;\n");
  // Values are set in a copy of out_, not in the file of the last call, so evaluate() can be
  // called again with another s.
  e2e::write_file(dir_.work() / "circuit.out", with_values(out_, entry_values(legend_, s)));
  const e2e::RunResult calc =
      e2e::run_program(EXPCALC_BIN, dir_, "circuit.out\n", {.args = {}, .seconds = kSeconds});
  if (calc.status != 0) {
    failure_ = "expcalc: " + calc.console;
    return {};
  }
  std::map<std::string, Complex> result;
  for (const auto& [name, value] : printed(e2e::read_file(dir_.work() / "circuit.clc"))) {
    if (what.count(name)) result[what[name]] = value;
    // det() belongs to the latest evaluate() that got this far; a failed call leaves the earlier
    // value.
    if (name == "det") det_ = value;
  }
  return result;
}

std::map<std::string, Complex> Chain::solve(Complex s) {
  if (!failure_.empty()) return {};
  std::map<std::string, Complex> result;
  // failure_ is filled in by the solver, so a singular matrix here also makes later calls of
  // evaluate() return empty.
  for (const auto& [name, value] : solve_matrix_file(mat_, entry_values(legend_, s), failure_))
    for (const LegendRow& r : legend_)
      if (r.kind == "unknown" && r.name == name) result[r.what] = value;
  return result;
}

std::string show(Complex z) {
  char text[96];
  // The + flag writes the imaginary part's sign in both cases: 1+2j and 1-2j.
  std::snprintf(text, sizeof text, "%.19Lg%+.19Lgj", z.real(), z.imag());
  return text;
}

}  // namespace cir::testing
