// The examples as a user meets them: every circuit in examples/ runs through
// symexp and expcalc, and the printed values must agree with a numeric
// solution of the same equations, read from the matrix file by a reader of
// this test's own; the frequency-response script must agree with transfer
// functions derived by hand, of result files and of netlists; the poles
// script must find the poles of hand formulas and the roots of the circuits'
// own equations; and the commands of the README's tour must print what the
// README shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/oracle.h"
#include "tests/process.h"
#include "tests/text_diff.h"

namespace {

namespace fs = std::filesystem;
using Complex = std::complex<long double>;
using ComplexMatrix = std::vector<std::vector<Complex>>;

const fs::path kSource = SOURCE_DIR;

// ---- The matrix file, as this test reads it -------------------------------

struct Entry {
  std::string name;      // with its kind letter, as in the result file
  int row = 0, col = 0;  // from 0
  long double value = 0;
  bool ideal = false;
};

struct Circuit {
  int n = 0;
  std::vector<Entry> entries;
  std::vector<Entry> rhs;                             // col unused
  std::vector<std::pair<std::string, int>> unknowns;  // name, column from 0
};

// The examples write every token on every line, so a strict reader will do:
// one that fails on anything else keeps the examples plain.
Circuit read_circuit(const std::string& text) {
  Circuit c;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the title
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '*') continue;
    std::istringstream tok(line);
    std::string kind;
    int row = 0, col = 0;
    long double value = 0;
    tok >> kind;
    if (kind == ".e") break;
    if (kind.size() > 2 && kind.compare(0, 2, ".x") == 0) {
      tok >> col;
      c.unknowns.emplace_back(kind.substr(1), col - 1);
    } else if (kind[0] == 'a' || kind[0] == 'n') {
      tok >> row >> col >> value;
      c.entries.push_back({kind, row - 1, col - 1, value, kind[0] == 'n'});
    } else if (kind[0] == 'b') {
      tok >> row >> value;
      c.rhs.push_back({kind, row - 1, 0, value, false});
    } else {
      ADD_FAILURE() << "line not read by this test: " << line;
    }
    if (tok.fail()) ADD_FAILURE() << "a token is missing: " << line;
    c.n = std::max({c.n, row, col});
  }
  return c;
}

// ---- Numeric reference ----------------------------------------------------

Complex determinant(ComplexMatrix a) {
  const int n = static_cast<int>(a.size());
  Complex det = 1;
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(a[i][k]) > std::abs(a[pivot][k])) pivot = i;
    if (a[pivot][k] == Complex(0)) return 0;
    if (pivot != k) {
      std::swap(a[pivot], a[k]);
      det = -det;
    }
    det *= a[k][k];
    for (int i = k + 1; i < n; ++i) {
      const Complex f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
    }
  }
  return det;
}

// A determinant as the written formula means it: the coefficient of the
// product of the ideal entries, that is with each ideal's row replaced by
// the unit row of its column; with the size of its products for the
// tolerance of a comparison.
struct Reference {
  Complex value;
  long double tolerance = 0;
};

Reference coefficient(ComplexMatrix a, const std::vector<std::pair<int, int>>& ideals) {
  e2e::Matrix size(a.size(), std::vector<long double>(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a.size(); ++j) size[i][j] = std::abs(a[i][j]);
  const e2e::Determinant d = e2e::ideal_coefficient(size, ideals);
  for (auto [row, col] : ideals)
    for (std::size_t j = 0; j < a.size(); ++j) a[row][j] = int(j) == col ? 1 : 0;
  if (d.terms == 0) return {0, 0};  // two ideals in one row
  return {determinant(a), 1e-10L * d.scale + 1e-14L * d.bound};
}

// The values of the entries by name; complex where a test makes them so.
using Values = std::map<std::string, Complex>;

ComplexMatrix matrix(const Circuit& c, const Values& v, std::vector<std::pair<int, int>>* ideals,
                     long double gain = 0) {
  ComplexMatrix a(c.n, std::vector<Complex>(c.n));
  for (const Entry& e : c.entries) {
    if (!e.ideal)
      a[e.row][e.col] += v.at(e.name);
    else if (gain != 0)
      a[e.row][e.col] += gain;
    else
      ideals->emplace_back(e.row, e.col);
  }
  return a;
}

// Determinant and Cramer numerators of the circuit, ideals as the formula
// takes them: those in an unknown's column leave with that column.
struct Solution {
  Reference det;
  std::map<std::string, Reference> numerator;
};

Solution solve(const Circuit& c, const Values& v) {
  Solution s;
  std::vector<std::pair<int, int>> ideals;
  const ComplexMatrix a = matrix(c, v, &ideals);
  s.det = coefficient(a, ideals);
  for (const auto& [name, col] : c.unknowns) {
    ComplexMatrix num = a;
    for (auto& row : num) row[col] = 0;
    for (const Entry& b : c.rhs) num[b.row][col] += v.at(b.name);
    std::vector<std::pair<int, int>> kept;
    for (auto ideal : ideals)
      if (ideal.second != col) kept.push_back(ideal);
    s.numerator[name] = coefficient(num, kept);
  }
  return s;
}

// The unknowns solved with every ideal entry a large finite gain.
std::map<std::string, Complex> solve_with_gain(const Circuit& c, const Values& v,
                                               long double gain) {
  const ComplexMatrix a = matrix(c, v, nullptr, gain);
  const Complex det = determinant(a);
  std::map<std::string, Complex> x;
  for (const auto& [name, col] : c.unknowns) {
    ComplexMatrix num = a;
    for (auto& row : num) row[col] = 0;
    for (const Entry& b : c.rhs) num[b.row][col] += v.at(b.name);
    x[name] = determinant(num) / det;
  }
  return x;
}

// ---- Runs -----------------------------------------------------------------

std::string show(Complex z) {
  char text[96];
  std::snprintf(text, sizeof text, "%.19Lg%+.19Lgj", z.real(), z.imag());
  return text;
}

// name -> value of a .clc file written in rectangular form.
std::map<std::string, Complex> printed(const std::string& clc) {
  std::map<std::string, Complex> values;
  std::istringstream lines(clc);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const char* p = line.c_str() + eq + 1;
    char* end = nullptr;
    long double re = std::strtold(p, &end), im = 0;
    if (end == p) continue;
    std::string rest(end);
    std::size_t sign = rest.find_first_not_of(' ');
    if (sign != std::string::npos && (rest[sign] == '+' || rest[sign] == '-'))
      im = (rest[sign] == '-' ? -1 : 1) * std::strtold(rest.c_str() + sign + 1, nullptr);
    values[line.substr(0, eq)] = {re, im};
  }
  return values;
}

std::string setup_cal(const Circuit& c) {
  std::string list = "det";
  for (const auto& u : c.unknowns) list += "," + u.first;
  return "[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\n" + list + ";\n";
}

// A value line "name=value;" of the result file (its CR dropped), split.
bool split_value_line(std::string line, std::string* name, std::string* value) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t eq = line.find('=');
  if (line.empty() || (line[0] != 'a' && line[0] != 'b') || eq == std::string::npos ||
      line.back() != ';')
    return false;
  *name = line.substr(0, eq);
  *value = line.substr(eq + 1, line.size() - eq - 2);
  return true;
}

// Value lines of the result file: name -> value text, in file order.
std::vector<std::pair<std::string, std::string>> value_lines(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> values;
  std::istringstream lines(out);
  std::string line, name, value;
  while (std::getline(lines, line))
    if (split_value_line(line, &name, &value)) values.emplace_back(name, value);
  return values;
}

struct Example {
  const char* dir;
  const char* mat;
  bool splits;  // the console must show splits at two to five nodes
};

const Example kExamples[] = {
    {"rc-ladder", "ladder.mat", false},
    {"twin-t", "twint.mat", false},
    {"mfb-lowpass", "lowpass.mat", false},
    {"two-stage", "amp.mat", false},
    {"mesh", "mesh.mat", true},
};

// The capacitances of the examples are the entries named C...: at the
// angular frequency omega each becomes the admittance j*omega*C, written
// into the result file as expcalc reads an imaginary number.
std::string at_frequency(const std::string& out, long double omega, Values* v) {
  std::string result;
  std::istringstream lines(out);
  std::string line, name, value;
  while (std::getline(lines, line)) {
    if (split_value_line(line, &name, &value) && name.compare(0, 2, "aC") == 0) {
      char text[40];
      std::snprintf(text, sizeof text, "%.11Le", std::strtold(value.c_str(), nullptr) * omega);
      (*v)[name] = {0, std::strtold(text, nullptr)};
      line = name + "=" + text + "j;\r";
    }
    result += line + "\n";
  }
  return result;
}

void expect_solution(const Circuit& c, const Solution& want,
                     const std::map<std::string, Complex>& got, const std::string& what) {
  ASSERT_TRUE(got.count("det")) << what << ": no det printed";
  const Complex det = got.at("det");
  EXPECT_LE(std::abs(det - want.det.value), want.det.tolerance)
      << what << ": det = " << show(det) << ", expected " << show(want.det.value);
  for (const auto& u : c.unknowns) {
    ASSERT_TRUE(got.count(u.first)) << what << ": no " << u.first << " printed";
    const Reference& n = want.numerator.at(u.first);
    const Complex x = got.at(u.first);
    // x = numerator / det, so x * det gives back the numerator.
    EXPECT_LE(std::abs(x * det - n.value), n.tolerance + 1e-15L * std::abs(x * det))
        << what << ": " << u.first << " * det = " << show(x * det) << ", expected "
        << show(n.value);
  }
}

void PrintTo(const Example& ex, std::ostream* os) { *os << ex.dir; }

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, ValuesMatchNumericSolution) {
  const Example& ex = GetParam();
  const fs::path from = kSource / "examples" / ex.dir;
  const Circuit c = read_circuit(e2e::read_file(from / ex.mat));
  ASSERT_FALSE(c.unknowns.empty());
  e2e::ScratchDir dir;
  fs::copy_file(from / ex.mat, dir.work() / ex.mat);
  fs::copy_file(from / "setup.sym", dir.work() / "setup.sym");
  e2e::write_file(dir.work() / "setup.cal", setup_cal(c));

  const e2e::RunResult sym = e2e::run_program(SYMEXP_BIN, dir, std::string(ex.mat) + "\n");
  ASSERT_EQ(sym.status, 0) << sym.console;
  const std::string stem = fs::path(ex.mat).stem();
  const std::string out = e2e::read_file(dir.work() / (stem + ".out"));
  if (ex.splits) {
    const bool marked = sym.console.find(" . ") != std::string::npos ||
                        sym.console.find(" ' ") != std::string::npos ||
                        sym.console.find(" : ") != std::string::npos ||
                        sym.console.find(" ^ ") != std::string::npos;
    EXPECT_TRUE(marked) << "no split at two to five nodes:" << sym.console;
  }

  // The values as the matrix file gives them, and as the result file
  // carries them: six digits must hold them exactly.
  Values v;
  for (const auto& [name, text] : value_lines(out)) v[name] = std::strtold(text.c_str(), nullptr);
  for (const std::vector<Entry>* list : {&c.entries, &c.rhs}) {
    for (const Entry& e : *list) {
      if (!e.ideal) {
        EXPECT_EQ(v[e.name].real(), e.value) << e.name << " in " << ex.mat;
      }
    }
  }

  const std::string clc = stem + ".clc";
  e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir, stem + ".out\n");
  ASSERT_EQ(calc.status, 0) << calc.console;
  expect_solution(c, solve(c, v), printed(e2e::read_file(dir.work() / clc)), "as written");

  // At 1 kHz, the capacitances made admittances j omega C.
  const long double omega = 2 * std::numbers::pi_v<long double> * 1000;
  Values at = v;
  e2e::write_file(dir.work() / (stem + ".out"), at_frequency(out, omega, &at));
  calc = e2e::run_program(EXPCALC_BIN, dir, stem + ".out\n");
  ASSERT_EQ(calc.status, 0) << calc.console;
  const std::map<std::string, Complex> complex_values = printed(e2e::read_file(dir.work() / clc));
  expect_solution(c, solve(c, at), complex_values, "at 1 kHz");

  // An ideal entry stands for a gain without bound: the results must be
  // the limit of the circuit with a large finite gain there.
  bool ideal = false;
  for (const Entry& e : c.entries) ideal = ideal || e.ideal;
  if (ideal) {
    for (const auto& [name, x] : solve_with_gain(c, at, 1e12L)) {
      EXPECT_LE(std::abs(complex_values.at(name) - x), 1e-8L * std::abs(x))
          << name << " = " << show(complex_values.at(name)) << ", with a gain of 1e12 " << show(x);
    }
  }
  if (HasFailure()) dir.keep();
}

INSTANTIATE_TEST_SUITE_P(All, Examples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) {
                           std::string name = info.param.dir;
                           std::erase(name, '-');
                           return name;
                         });

// ---- The frequency-response script -----------------------------------------

// Runs a shell command line in the scratch directory; returns its stdout.
e2e::RunResult run_shell(const e2e::ScratchDir& dir, const std::string& commands) {
  const fs::path script = dir.root() / "commands.sh";
  e2e::write_file(script, "#!/bin/bash\nexport BODE_NO_INSTALL=1\n" + commands);
  chmod(script.c_str(), 0755);
  return e2e::run_program(script, dir, "", 300);
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct BodeRow {
  long double hz, db, degrees;
};

std::vector<BodeRow> read_table(const std::string& text) {
  std::vector<BodeRow> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    BodeRow r{};
    std::istringstream(line) >> r.hz >> r.db >> r.degrees;
    rows.push_back(r);
  }
  return rows;
}

// Difference of two angles in degrees, brought into (-180, 180].
long double angle_between(long double a, long double b) {
  long double d = std::fmod(a - b, 360.0L);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

void expect_response(const std::vector<BodeRow>& rows, Complex (*h)(long double omega),
                     long double factor = 1) {
  for (const BodeRow& r : rows) {
    const Complex want = factor * h(2 * std::numbers::pi_v<long double> * r.hz);
    EXPECT_NEAR(r.db, 20 * std::log10(std::abs(want)), 2e-6) << r.hz << " Hz";
    EXPECT_NEAR(angle_between(r.degrees, std::arg(want) * 180 / std::numbers::pi_v<long double>), 0,
                2e-6)
        << r.hz << " Hz";
  }
}

const std::string kBode = "python3 " + (kSource / "scripts" / "bode.py").string() + " --expcalc " +
                          EXPCALC_BIN + " --no-install ";

// The low-pass filter with its ideal op-amp, against the transfer function
// worked out by hand with the inverting input held at 0 V.
Complex lowpass(long double omega) {
  const long double g = 1e-4L, c1 = 33e-9L, c2 = 7.5e-9L;
  const Complex s(0, omega);
  return -g * g / (s * s * c1 * c2 + s * c2 * 3.0L * g + g * g);
}

TEST(BodeScript, LowPassFollowsItsTransferFunction) {
  e2e::ScratchDir dir;
  for (const auto& f : fs::directory_iterator(kSource / "examples" / "mfb-lowpass"))
    fs::copy_file(f.path(), dir.work() / f.path().filename());
  const e2e::RunResult run =
      run_shell(dir, "printf 'lowpass.mat\\n' | " SYMEXP_BIN " >/dev/null && " + kBode +
                         "lowpass.out xout 'aC1=<omega*33e-9>j' 'aC2=<omega*7.5e-9>j' "
                         "'aC2m=<-omega*7.5e-9>j' --from 10 --to 1e5 --points 17 --table t.txt "
                         "--png p.png\n");
  ASSERT_EQ(run.status, 0) << run.console << run.errors;
  EXPECT_EQ(run.console, "t.txt: 17 frequencies from 10 Hz to 100000 Hz\n");
  const std::vector<BodeRow> rows = read_table(e2e::read_file(dir.work() / "t.txt"));
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_NEAR(rows.front().hz, 10, 1e-5);
  EXPECT_NEAR(rows.back().hz, 1e5, 1e-1);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_NEAR(std::log10(rows[i].hz / rows[i - 1].hz), 0.25, 1e-6);
    EXPECT_LT(std::fabs(rows[i].degrees - rows[i - 1].degrees), 180) << "phase not unwrapped";
  }
  expect_response(rows, lowpass);
  // The picture is optional: made with gnuplot, or skipped with a message.
  if (fs::exists(dir.work() / "p.png"))
    EXPECT_EQ(e2e::read_file(dir.work() / "p.png").substr(0, 4), "\x89PNG");
  else
    EXPECT_NE(run.errors.find("gnuplot is not available"), std::string::npos) << run.errors;
}

// The value texts the script writes, read back through expcalc: the plotted
// statement adds up the two value lines of one name, both replaced.
TEST(BodeScript, ValueTemplatesReachExpcalcAsWritten) {
  struct Case {
    const char* value;
    Complex (*want)(long double omega);
  };
  const Case cases[] = {
      {"aY=<omega*1e-3>j", [](long double w) { return Complex(0, w * 1e-3L); }},
      {"aY=<1e-3>+<-omega*1e-6>j", [](long double w) { return Complex(1e-3L, -w * 1e-6L); }},
      {"aY=<-2>-<-omega*1e-6>j;", [](long double w) { return Complex(-2, w * 1e-6L); }},
      {"aY=<0*omega>j+<f>",
       [](long double w) { return Complex(w / (2 * std::numbers::pi_v<long double>), 0); }},
      {"aY=-<sqrt(2)>+<-1>j", [](long double) { return Complex(-std::sqrt(2.0L), -1); }},
      {"aY=1/<-omega*1e-3>j", [](long double w) { return Complex(0, 1 / (w * 1e-3L)); }},
  };
  for (const Case& c : cases) {
    e2e::ScratchDir dir;
    e2e::write_file(dir.work() / "y.out", "% y\r\n\r\naY=1;\r\nz=aY;\r\naY=1;\r\nx=z+aY;\r\n");
    const e2e::RunResult run =
        run_shell(dir, kBode + "y.out x " + quoted(c.value) +
                           " --from 10 --to 1000 --points 3 --table t.txt --png p.png\n");
    ASSERT_EQ(run.status, 0) << c.value << ": " << run.console << run.errors;
    const std::vector<BodeRow> rows = read_table(e2e::read_file(dir.work() / "t.txt"));
    ASSERT_EQ(rows.size(), 3u) << c.value;
    SCOPED_TRACE(c.value);
    expect_response(rows, c.want, 2);
  }
}

// A point whose digits expcalc cannot certify is marked in the table, and
// the script says how many there are; the others are plotted as before.
TEST(BodeScript, MarksThePointsThatAreNotCertified) {
  e2e::ScratchDir dir;
  // At a = 1e300 f, a^7 + 1 - a^7 needs more than the 4096 bits allowed.
  e2e::write_file(
      dir.work() / "y.out",
      "% y\r\n\r\naY=1;\r\nx=((aY*aY*aY*aY*aY*aY*aY)+1)-(aY*aY*aY*aY*aY*aY*aY)+aY;\r\n");
  const e2e::RunResult run = run_shell(dir, kBode +
                                                "y.out x 'aY=<f>' --from 1 --to 1e300 --points 3 "
                                                "--table t.txt --png p.png\n");
  ASSERT_EQ(run.status, 0) << run.console << run.errors;
  const std::string table = e2e::read_file(dir.work() / "t.txt");
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << table;
  EXPECT_EQ(lines[1].find("uncertified"), std::string::npos) << table;  // 2 at 1 Hz
  EXPECT_EQ(lines[2].find("uncertified"), std::string::npos) << table;  // 1e150 + 1
  EXPECT_NE(lines[3].find(" uncertified"), std::string::npos) << table;
  EXPECT_NE(run.errors.find("bode.py: 1 of the 3 points are not certified"), std::string::npos)
      << run.errors;
}

TEST(BodeScript, UnknownValueNameIsRefused) {
  e2e::ScratchDir dir;
  e2e::write_file(dir.work() / "y.out", "% y\r\n\r\naY=1;\r\nx=aY;\r\n");
  const e2e::RunResult run = run_shell(dir, kBode + "y.out x 'aZ=<omega>j' --points 2\n");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find("no value line aZ="), std::string::npos) << run.errors;
}

// A stand-in gnuplot in dir's bin/, which writes the picture as $PICTURE
// says: whole, cut (off), or none (and fails); returns that directory.
fs::path picture_gnuplot(const e2e::ScratchDir& dir) {
  fs::path bin = dir.root() / "bin";
  fs::create_directory(bin);
  e2e::write_file(bin / "gnuplot",
                  "#!/bin/bash\n"
                  "out=$(sed -n \"s/^set output '\\(.*\\)'$/\\1/p\")\n"
                  "case $PICTURE in\n"
                  "  whole) printf '\\x89PNG\\r\\n\\x00\\x00\\x00\\x00IEND\\xaeB`\\x82' "
                  "> \"$out\" ;;\n"
                  "  cut) printf '\\x89PNG\\r\\n' > \"$out\" ;;\n"
                  "  *) echo 'cannot write' >&2; exit 1 ;;\n"
                  "esac\n");
  chmod((bin / "gnuplot").c_str(), 0755);
  return bin;
}

// A failed write, of the table under a file size limit or of the picture by
// gnuplot (here a stand-in that writes a picture whole, cut off, or not at
// all), ends the script with a message and status 1; the earlier table and
// picture stay as they were, and no temporary file is left.
TEST(BodeScript, AFailedWriteKeepsTheEarlierFiles) {
  e2e::ScratchDir dir;
  const fs::path bin = picture_gnuplot(dir);
  e2e::write_file(dir.work() / "y.out", "% y\r\n\r\naY=1;\r\nx=aY;\r\n");
  const std::string bode = "PATH=" + bin.string() + ":$PATH " + kBode +
                           "y.out x 'aY=<omega>j' --points 120 --table t.txt --png p.png";
  ASSERT_EQ(run_shell(dir, "PICTURE=whole " + bode + "\n").status, 0);
  const std::string table = e2e::read_file(dir.work() / "t.txt");
  const std::string picture = e2e::read_file(dir.work() / "p.png");
  ASSERT_GT(table.size(), 4096u);
  ASSERT_EQ(picture.substr(0, 4), "\x89PNG");
  struct Case {
    const char* what;
    std::string commands;
    std::string message;
  } cases[] = {
      {"full disk", "ulimit -f 4; PICTURE=whole " + bode,
       "bode.py: cannot write t.txt, which stays as it was: File too large\n"},
      {"picture cut off", "PICTURE=cut " + bode,
       "bode.py: gnuplot could not write p.png, which stays as it was\n"},
      {"gnuplot fails", "PICTURE=none " + bode,
       "bode.py: gnuplot could not write p.png, which stays as it was:\ncannot write\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::RunResult run = run_shell(dir, c.commands + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, c.message);
    EXPECT_EQ(e2e::read_file(dir.work() / "t.txt"), table);
    EXPECT_EQ(e2e::read_file(dir.work() / "p.png"), picture);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.work()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p.png", "t.txt", "y.out"}));
  }
}

// ---- The scripts on netlists ------------------------------------------------

// cir2mat, symexp and expcalc as built, for the scripts' netlist forms.
const std::string kPrograms =
    " --cir2mat " CIR2MAT_BIN " --symexp " SYMEXP_BIN " --expcalc " EXPCALC_BIN " ";
const std::string kBodeNetlist =
    "python3 " + (kSource / "scripts" / "bode.py").string() + kPrograms + "--no-install ";
const std::string kPoles =
    "python3 " + (kSource / "scripts" / "poles.py").string() + kPrograms + "--no-install ";

// Small circuits with transfer functions worked out by hand.
const char kRcLowPass[] =
    "RC low-pass: R = 1 k, C = 100 nF\nV1 in 0 AC 1\nR1 in out 1k\nC1 out 0 100n\n.end\n";
// V1, then R = 100 ohm from in to a, L = 10 mH from a to b, C = 1 uF from
// b to ground: w0 = 1/sqrt(LC) = 1e4 rad/s, Q = sqrt(L/C)/R = 1.
const char kSeriesRlc[] = "Series RLC\nV1 in 0 AC 1\nR1 in a 100\nL1 a b 10m\nC1 b 0 1u\n.end\n";

// The Sallen-Key filter of examples/sallen-key with its element values.
Complex sallen_key(long double omega) {
  const long double r1 = 1e4L, r2 = 1e4L, c1 = 22e-9L, c2 = 10e-9L;
  const Complex s(0, omega);
  return 1.0L / (s * s * r1 * r2 * c1 * c2 + s * c2 * (r1 + r2) + 1.0L);
}

// A scratch directory holding a netlist under the name given.
void write_netlist(const e2e::ScratchDir& dir, const std::string& name, const char* text) {
  e2e::write_file(dir.work() / name, text);
}

// poles.py's pole-zero plot through the same gnuplot run: a picture cut off
// or not written ends the script with status 1, and the earlier picture
// stays as it was, with no temporary file left.
TEST(PolesScript, AFailedPictureKeepsTheEarlierOne) {
  e2e::ScratchDir dir;
  const fs::path bin = picture_gnuplot(dir);
  write_netlist(dir, "rc.cir", kRcLowPass);
  const std::string poles =
      "PATH=" + bin.string() + ":$PATH " + kPoles + "rc.cir 'v(out)' --png p.png";
  ASSERT_EQ(run_shell(dir, "PICTURE=whole " + poles + "\n").status, 0);
  const std::string picture = e2e::read_file(dir.work() / "p.png");
  ASSERT_EQ(picture.substr(0, 4), "\x89PNG");
  const std::pair<std::string, std::string> cases[] = {
      {"cut", "poles.py: gnuplot could not write p.png, which stays as it was\n"},
      {"none", "poles.py: gnuplot could not write p.png, which stays as it was:\ncannot write\n"},
  };
  for (const auto& [how, message] : cases) {
    SCOPED_TRACE(how);
    const e2e::RunResult run = run_shell(dir, "PICTURE=" + how + " " + poles + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
    EXPECT_EQ(e2e::read_file(dir.work() / "p.png"), picture);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.work()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p.png", "rc.cir"}));
  }
}

void copy_example(const e2e::ScratchDir& dir, const char* example, const fs::path& to) {
  fs::create_directories(dir.work() / to);
  for (const auto& f : fs::directory_iterator(kSource / "examples" / example))
    fs::copy_file(f.path(), dir.work() / to / f.path().filename());
}

// The netlist of a case: a fixture above, or (null) the Sallen-Key example
// with its settings; the name it has in the work directory.
std::string place_netlist(const e2e::ScratchDir& dir, const char* fixture) {
  if (!fixture) {
    copy_example(dir, "sallen-key", ".");
    return "sallenkey.cir";
  }
  write_netlist(dir, "circuit.cir", fixture);
  return "circuit.cir";
}

// The option that has the scripts run cir2mat --entries: a wrapper beside
// the work directory. The scripts read the legend of either form.
std::string entries_form(const e2e::ScratchDir& dir) {
  const fs::path wrapper = dir.root() / "cir2mat-entries";
  e2e::write_file(wrapper, "#!/bin/sh\nexec " CIR2MAT_BIN " --entries \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  return "--cir2mat " + wrapper.string() + " ";
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The netlist form sets every capacitor and inductor of the legend at
// s = j omega (in the entry form every capacitance and inductance entry,
// with the sign of its position): the response must follow the hand
// formula, inductors' 1/(j omega L) included, in both forms. A missing
// entry shows: without aC1m the Sallen-Key gave -8.44 dB at 1 kHz instead
// of -2.03 dB.
TEST(BodeScript, NetlistFollowsItsTransferFunction) {
  struct Case {
    const char* netlist;  // a fixture above, or null for the Sallen-Key example
    const char* unknown;
    Complex (*want)(long double omega);
  };
  const Case cases[] = {
      {kRcLowPass, "v(out)", [](long double w) { return 1.0L / Complex(1, w * 1e-4L); }},
      {kSeriesRlc, "v(b)",
       [](long double w) { return 1.0L / Complex(1 - w * w * 1e-8L, w * 1e-4L); }},
      // The current of V1 flows from in through the source to ground.
      {kSeriesRlc, "i(V1)",
       [](long double w) { return -1.0L / Complex(100, w * 1e-2L - 1 / (w * 1e-6L)); }},
      {nullptr, "v(out)", sallen_key},
  };
  for (const Case& c : cases)
    for (bool entries : {false, true}) {
      SCOPED_TRACE(std::string(c.netlist ? c.netlist : "sallen-key") + (entries ? " entries" : ""));
      e2e::ScratchDir dir;
      const std::string netlist = place_netlist(dir, c.netlist);
      const std::vector<std::string> before = files_in(dir.work());
      const e2e::RunResult run =
          run_shell(dir, kBodeNetlist + (entries ? entries_form(dir) : "") + netlist + " " +
                             quoted(c.unknown) + " --from 10 --to 1e5 --points 13\n");
      ASSERT_EQ(run.status, 0) << run.console << run.errors;
      const std::string stem = fs::path(netlist).stem();
      EXPECT_EQ(run.console, stem + "-bode.txt: 13 frequencies from 10 Hz to 100000 Hz\n");
      const std::vector<BodeRow> rows =
          read_table(e2e::read_file(dir.work() / (stem + "-bode.txt")));
      ASSERT_EQ(rows.size(), 13u);
      expect_response(rows, c.want);
      if (!c.netlist) {
        EXPECT_NEAR(rows[6].db, -2.03, 0.005) << "at " << rows[6].hz << " Hz";
      }
      // Only the table (and the picture, when gnuplot is there) beside it.
      std::vector<std::string> after = files_in(dir.work());
      std::erase(after, stem + "-bode.txt");
      std::erase(after, stem + "-bode.png");
      EXPECT_EQ(after, before);
      if (HasFailure()) dir.keep();
    }
}

// Faults of the netlist form, each named, with status 1 and no table.
TEST(BodeScript, NetlistFaultsAreNamed) {
  struct Case {
    const char* arguments;
    const char* message;  // a part of standard error
  } cases[] = {
      {"rc.cir 'v(nowhere)'",
       "rc.cir: the unknown v(nowhere) of the command line: error: "
       "v(nowhere): no node nowhere"},
      {"rc.cir out", "bode.py: the unknown is written v(NODE) or i(SOURCE), not 'out'"},
      {"rc.cir 'v(out)' 'aC1=<omega>j'",
       "bode.py: NAME=TEXT values set value lines of a "
       "result file (.out)"},
      {"bad.cir 'v(out)'", "bad.cir:2: error: "},
      {"none.cir 'v(out)'", "bode.py: cannot read none.cir: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    e2e::ScratchDir dir;
    write_netlist(dir, "rc.cir", kRcLowPass);
    write_netlist(dir, "bad.cir", "A card with an unknown letter\nQ1 out in 0\n.end\n");
    const e2e::RunResult run = run_shell(dir, kBodeNetlist + c.arguments + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(dir.work() / "rc-bode.txt"));
  }
}

// A transconductance of 1 mS into 100 kOhm || 1 nF: a gain of 100 (40 dB)
// with its pole at 1.59 kHz, so it crosses 0 dB at sqrt(gm^2 R^2 - 1) /
// (2 pi R C) = 159.15 kHz with a phase margin of 180 - atan(99.995) =
// 90.573 degrees.
const char kOneStage[] =
    "One stage\nV1 in 0 AC 1\nG1 0 out in 0 1m\nR1 out 0 100k\nC1 out 0 1n\n.end\n";
// A node that nothing drives: v(out) is 0 at every frequency.
const char kUndriven[] = "Undriven\nV1 in 0 AC 1\nR1 in 0 1k\nR2 out 0 1k\nC1 out 0 1n\n.end\n";

// Without --from and --to the range comes from the poles and zeros of a
// netlist in the edge form (a decade beyond the lowest and the highest,
// always to the unity-gain crossover), 20 points a decade; a circuit
// without one, and the entry form, keep 10 Hz to 100 kHz; a given end is
// kept. What a designer
// reads off is said on standard error against its hand value.
TEST(BodeScript, RangeAndMarkersFromTheCircuit) {
  struct Case {
    const char* netlist;
    const char* options;
    const char* console;
    const char* markers;  // a line of standard error, or "" for none
  } cases[] = {
      {kRcLowPass, "", "circuit-bode.txt: 61 frequencies from 100 Hz to 100000 Hz\n",
       "bode.py: v(out): -3 dB at 1.59 kHz\n"},
      {kSeriesRlc, "", "circuit-bode.txt: 61 frequencies from 100 Hz to 100000 Hz\n",
       "bode.py: v(b): -3 dB at 2.02 kHz\n"},
      {kRcLowPass, "--entries", "circuit-bode.txt: 61 frequencies from 10 Hz to 100000 Hz\n",
       "bode.py: v(out): -3 dB at 1.59 kHz\n"},
      // 3 dB below its value at 1 kHz, a range of its own: 20 points a decade.
      {kRcLowPass, "--from 1000", "circuit-bode.txt: 41 frequencies from 1000 Hz to 100000 Hz\n",
       "bode.py: v(out): -3 dB at 2.12 kHz\n"},
      {kOneStage, "", "circuit-bode.txt: 101 frequencies from 100 Hz to 1e+07 Hz\n",
       "bode.py: v(out): -3 dB at 1.59 kHz; 0 dB at 159 kHz, phase margin 90.6 deg\n"},
      // The range from the determinant's pole at 159 kHz alone.
      {kUndriven, "", "circuit-bode.txt: 61 frequencies from 10000 Hz to 1e+07 Hz\n",
       "bode.py: v(out) is 0 at every frequency\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.netlist) + c.options);
    e2e::ScratchDir dir;
    write_netlist(dir, "circuit.cir", c.netlist);
    const bool entries = std::string(c.options) == "--entries";
    const std::string unknown = c.netlist == kSeriesRlc ? "v(b)" : "v(out)";
    const e2e::RunResult run =
        run_shell(dir, kBodeNetlist + (entries ? entries_form(dir) : "") + "circuit.cir " +
                           quoted(unknown) + " " + (entries ? "" : c.options) + "\n");
    ASSERT_EQ(run.status, 0) << run.console << run.errors;
    EXPECT_EQ(run.console, c.console);
    std::string first_error = run.errors.substr(0, run.errors.find('\n') + 1);
    if (first_error.find("bode.py: plot in") == 0 ||
        first_error.find("gnuplot") != std::string::npos)
      first_error.clear();
    EXPECT_EQ(first_error, c.markers) << run.errors;
    const std::vector<BodeRow> rows = read_table(e2e::read_file(dir.work() / "circuit-bode.txt"));
    if (c.netlist == kUndriven) {
      for (const BodeRow& r : rows) EXPECT_EQ(r.db, -999) << r.hz;
    }
  }
}

// Several unknowns in one table, in the order given, each against its hand
// formula; the heading names the columns by their unknowns.
TEST(BodeScript, SeveralUnknownsInOneTable) {
  for (bool entries : {false, true}) {
    SCOPED_TRACE(entries ? "entries" : "elements");
    e2e::ScratchDir dir;
    write_netlist(dir, "rlc.cir", kSeriesRlc);
    const e2e::RunResult run =
        run_shell(dir, kBodeNetlist + (entries ? entries_form(dir) : "") +
                           "rlc.cir 'v(b)' 'i(V1)' --from 10 --to 1e5 --points 9 --title a_b\n");
    ASSERT_EQ(run.status, 0) << run.console << run.errors;
    const std::string table = e2e::read_file(dir.work() / "rlc-bode.txt");
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "# a_b: frequency/Hz  v(b) magnitude/dB  v(b) phase/degrees  i(V1) magnitude/dB  "
              "i(V1) phase/degrees");
    std::istringstream lines(table.substr(table.find('\n') + 1));
    std::vector<BodeRow> vb, iv;
    for (std::string line; std::getline(lines, line);) {
      BodeRow a{}, b{};
      std::istringstream(line) >> a.hz >> a.db >> a.degrees >> b.db >> b.degrees;
      b.hz = a.hz;
      vb.push_back(a);
      iv.push_back(b);
    }
    ASSERT_EQ(vb.size(), 9u);
    expect_response(vb, [](long double w) { return 1.0L / Complex(1 - w * w * 1e-8L, w * 1e-4L); });
    expect_response(
        iv, [](long double w) { return -1.0L / Complex(100, w * 1e-2L - 1 / (w * 1e-6L)); });
  }
}

// The sweep of s alone on the result in powers of s against the sweep of
// every element on the plain result (--no-powers), on the examples'
// netlists with several unknowns each: the same table to its printed
// digits, but for rounding in the last one.
TEST(BodeScript, PowersOfSAgreeWithEveryElementSwept) {
  struct Case {
    const char* example;
    const char* netlist;
    const char* unknowns;
  } cases[] = {
      {"common-emitter", "ce.cir", "'v(out)'"},
      {"mfb-lowpass", "lowpass.cir", "'v(1)' 'v(out)'"},
      {"rc-ladder", "ladder.cir", "'v(1)' 'v(3)'"},
      {"twin-t", "twint.cir", "'v(out)'"},
      {"two-stage", "amp.cir", "'v(2)' 'v(out)'"},
      {"wheatstone", "bridge.cir", "'i(Vmeter)' 'v(left)'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    e2e::ScratchDir dir;
    copy_example(dir, c.example, ".");
    const std::string common =
        kBodeNetlist + c.netlist + " " + c.unknowns + " --from 1 --to 1e8 --points 33 --png p.png ";
    const e2e::RunResult run =
        run_shell(dir, common + "--table on.txt && " + common + "--no-powers --table off.txt\n");
    ASSERT_EQ(run.status, 0) << run.console << run.errors;
    std::istringstream on(e2e::read_file(dir.work() / "on.txt"));
    std::istringstream off(e2e::read_file(dir.work() / "off.txt"));
    std::string a, b;
    std::getline(on, a);
    std::getline(off, b);
    EXPECT_EQ(a, b);
    std::size_t rows = 0;
    while (std::getline(on, a) && std::getline(off, b)) {
      ++rows;
      std::istringstream x(a), y(b);
      for (long double u, v; x >> u && y >> v;) EXPECT_NEAR(u, v, 2e-6L) << a << "\n" << b;
    }
    EXPECT_EQ(rows, 33u);
  }
}

// What gnuplot is given, by a stand-in that keeps its commands: titles and
// names as written (noenhanced, so that my_filter keeps its underscore), a
// line per unknown with its name in the key, an output that is 0 as a note
// and not as a line, the markers; and the pole-zero plot of poles.py with
// every root at its place.
TEST(BodeScript, PlotsAsWritten) {
  e2e::ScratchDir dir;
  const fs::path bin = dir.root() / "bin";
  fs::create_directory(bin);
  e2e::write_file(bin / "gnuplot",
                  "#!/bin/bash\n"
                  "tee -a commands.gp | sed -n \"s/^set output '\\(.*\\)'$/\\1/p\" | "
                  "while read -r out; do "
                  "printf '\\x89PNG\\r\\n\\x00\\x00\\x00\\x00IEND\\xaeB`\\x82' > \"$out\"; done\n");
  chmod((bin / "gnuplot").c_str(), 0755);
  write_netlist(dir, "stage.cir", kOneStage);
  write_netlist(dir, "none.cir", kUndriven);
  const std::string path = "PATH=" + bin.string() + ":$PATH ";
  e2e::RunResult run =
      run_shell(dir, path + kBodeNetlist + "stage.cir 'v(out)' 'v(in)' --title my_filter && " +
                         path + kBodeNetlist + "none.cir 'v(out)' 'v(in)'\n");
  ASSERT_EQ(run.status, 0) << run.console << run.errors;
  std::string commands = e2e::read_file(dir.work() / "commands.gp");
  for (const char* want :
       {"title 'my_filter' noenhanced", "set key top right noenhanced",
        "using 1:2 with lines linewidth 2 linecolor rgb '#1f5fa8' title 'v(out)'",
        "using 1:4 with lines linewidth 2 linecolor rgb '#b03020' title 'v(in)'",
        "'v(out): 0 dB 159 kHz'", "'v(out): phase margin 90.6 deg'",
        "'v(out) is 0 at every frequency'", "title 'v(out), v(in) in none.cir' noenhanced"})
    EXPECT_NE(commands.find(want), std::string::npos) << want << "\n" << commands;
  // Of none.cir only v(in), in the table's columns 4 and 5, is drawn.
  const std::string none = commands.substr(commands.find("none.cir"));
  EXPECT_EQ(none.find("using 1:2 "), std::string::npos) << none;
  EXPECT_NE(none.find("using 1:4 "), std::string::npos) << none;
  EXPECT_TRUE(fs::exists(dir.work() / "stage-bode.png"));

  // The s-plane of the series RLC: its pair of poles at -5000 +- 8660j rad/s
  // (-795.8 +- 1378.3 Hz), a decade a step from a tenth of |s|/2 pi.
  fs::remove(dir.work() / "commands.gp");
  write_netlist(dir, "rlc.cir", kSeriesRlc);
  run = run_shell(dir, path + kPoles + "rlc.cir 'v(b)' --png pz.png --title pz_of_rlc\n");
  ASSERT_EQ(run.status, 0) << run.console << run.errors;
  EXPECT_EQ(e2e::read_file(dir.work() / "pz.png").substr(0, 4), "\x89PNG");
  commands = e2e::read_file(dir.work() / "commands.gp");
  EXPECT_NE(commands.find("set title 'pz_of_rlc' noenhanced"), std::string::npos) << commands;
  EXPECT_NE(commands.find("title 'poles (2)'"), std::string::npos) << commands;
  EXPECT_NE(commands.find("title 'zeros (0)'"), std::string::npos) << commands;
  const long double unit = 1e4L / (2 * std::numbers::pi_v<long double>) / 10;
  const auto at = [&](long double hz) {
    return std::copysign(std::log10(1 + std::fabs(hz) / unit), hz);
  };
  std::istringstream block(commands.substr(commands.find("$poles << EOD\n") + 14));
  std::vector<std::pair<long double, long double>> points(2);
  block >> points[0].first >> points[0].second >> points[1].first >> points[1].second;
  std::sort(points.begin(), points.end());
  EXPECT_NEAR(points[0].first, at(-5000 / (2 * std::numbers::pi_v<long double>)), 1e-9);
  EXPECT_NEAR(points[0].second, at(-8660.254L / (2 * std::numbers::pi_v<long double>)), 1e-6);
  EXPECT_NEAR(points[1].second, at(8660.254L / (2 * std::numbers::pi_v<long double>)), 1e-6);
  if (HasFailure()) dir.keep();
}

// poles.py solves the netlist once: by symexp --shared --powers in the
// edge form, by the plain run in the entry form (its circle).
TEST(PolesScript, RunsSymexpOnce) {
  for (bool entries : {false, true}) {
    SCOPED_TRACE(entries ? "entries" : "elements");
    e2e::ScratchDir dir;
    const fs::path wrapper = dir.root() / "symexp-counted";
    e2e::write_file(wrapper, "#!/bin/sh\necho \"$@\" >> " + (dir.root() / "runs").string() +
                                 "\nexec " SYMEXP_BIN " \"$@\"\n");
    chmod(wrapper.c_str(), 0755);
    write_netlist(dir, "rc.cir", kRcLowPass);
    const e2e::RunResult run =
        run_shell(dir, kPoles + (entries ? entries_form(dir) : "") + "--symexp " +
                           wrapper.string() + " rc.cir 'v(out)'\n");
    ASSERT_EQ(run.status, 0) << run.console << run.errors;
    EXPECT_NE(run.console.find("real  f = 1.591549e+03 Hz"), std::string::npos) << run.console;
    EXPECT_EQ(e2e::read_file(dir.root() / "runs"),
              entries ? "rc.mat\n" : "--shared --powers rc.mat\n");
  }
}

// One line of poles.py: a real root, or a conjugate pair with its Q (0 for
// a real root, infinite on the imaginary axis), with the error it states.
struct PrintedRoot {
  bool pair = false;
  long double hz = 0, q = 0;
  Complex s;
  long double within = 0;
};

struct PolesRun {
  std::string dc, high;  // the texts after "DC gain: " and "high-frequency gain: "
  std::vector<PrintedRoot> poles, zeros;
};

PrintedRoot read_root(const std::string& line) {
  PrintedRoot r;
  std::istringstream in(line);
  std::string kind, word;
  in >> kind >> word >> word >> r.hz >> word;  // kind f = HZ Hz
  r.pair = kind == "pair";
  long double re = 0, im = 0;
  if (r.pair) {
    std::string q;
    in >> word >> word >> q >> word >> word >> re >> word >> im;  // Q = q s = re +- imj
    r.q = q == "inf" ? INFINITY : std::strtold(q.c_str(), nullptr);
  } else {
    in >> word >> word >> re;  // s = re
  }
  r.s = {re, im};
  const std::size_t within = line.find("(within ");
  if (within != std::string::npos) r.within = std::strtold(line.c_str() + within + 8, nullptr);
  return r;
}

PolesRun read_poles(const std::string& console) {
  PolesRun run;
  std::istringstream lines(console);
  std::string line;
  std::vector<PrintedRoot>* list = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("DC gain: ", 0) == 0) run.dc = line.substr(9);
    if (line.rfind("high-frequency gain: ", 0) == 0) run.high = line.substr(21);
    if (line.rfind("poles: ", 0) == 0) list = &run.poles;
    if (line.rfind("zeros: ", 0) == 0) list = &run.zeros;
    if (line.rfind("cancelled: ", 0) == 0) list = nullptr;
    if (line.rfind("  ", 0) == 0 && list) list->push_back(read_root(line));
  }
  return run;
}

PolesRun run_poles(const e2e::ScratchDir& dir, const std::string& arguments) {
  const e2e::RunResult run = run_shell(dir, kPoles + arguments + "\n");
  EXPECT_EQ(run.status, 0) << run.console << run.errors;
  return read_poles(run.console);
}

// poles.py on circuits whose poles and zeros are known by hand; the series
// RLC has an inductor, so its polynomials have negative powers of s.
TEST(PolesScript, KnownPolesZerosAndGains) {
  struct Root {
    bool pair;
    long double hz, q;
  };
  constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;
  const long double rc = 1e4L / kTwoPi, rlc = 1e4L / kTwoPi;
  struct Case {
    const char* netlist;  // null for the Sallen-Key example
    const char* unknown;
    std::vector<Root> poles, zeros;
    const char* dc;
    const char* high;
  };
  const Case cases[] = {
      {kRcLowPass,
       "v(out)",
       {{false, rc, 0}},
       {},
       "1.000000e+00 (0.000 dB)",
       "0, falling by 20 dB per decade"},
      // f0 = 1/(2 pi sqrt(R1 R2 C1 C2)), Q = sqrt(R1 R2 C1 C2) / (C2 (R1 + R2)).
      {nullptr,
       "v(out)",
       {{true, 1 / (kTwoPi * 1e4L * std::sqrt(2.2e-16L)), 1e4L * std::sqrt(2.2e-16L) / 2e-4L}},
       {},
       "1.000000e+00 (0.000 dB)",
       "0, falling by 40 dB per decade"},
      {kSeriesRlc,
       "v(b)",
       {{true, rlc, 1}},
       {},
       "1.000000e+00 (0.000 dB)",
       "0, falling by 40 dB per decade"},
      // Across L and C: no current at DC, none at resonance either.
      {kSeriesRlc,
       "v(a)",
       {{true, rlc, 1}},
       {{true, rlc, INFINITY}},
       "1.000000e+00 (0.000 dB)",
       "1.000000e+00 (0.000 dB)"},
      // The current through C: a zero at s = 0.
      {kSeriesRlc,
       "i(V1)",
       {{true, rlc, 1}},
       {{false, 0, 0}},
       "0, rising by 20 dB per decade",
       "0, falling by 20 dB per decade"},
  };
  for (const Case& c : cases)
    for (bool entries : {false, true}) {
      SCOPED_TRACE(std::string(c.netlist ? c.netlist : "sallen-key") + c.unknown +
                   (entries ? " entries" : ""));
      e2e::ScratchDir dir;
      const std::string netlist = place_netlist(dir, c.netlist);
      const PolesRun run =
          run_poles(dir, (entries ? entries_form(dir) : "") + netlist + " " + quoted(c.unknown));
      EXPECT_EQ(run.dc, c.dc);
      EXPECT_EQ(run.high, c.high);
      for (auto [printed, want] :
           {std::pair{&run.poles, &c.poles}, std::pair{&run.zeros, &c.zeros}}) {
        ASSERT_EQ(printed->size(), want->size());
        for (std::size_t i = 0; i < want->size(); ++i) {
          const PrintedRoot& p = (*printed)[i];
          const Root& w = (*want)[i];
          EXPECT_EQ(p.pair, w.pair) << i;
          EXPECT_NEAR(p.hz, w.hz, 1e-6L * w.hz + 1e-9L) << i;
          if (w.pair && std::isinf(w.q)) {
            EXPECT_TRUE(std::isinf(p.q)) << p.q;
          } else if (w.pair) {
            EXPECT_NEAR(p.q, w.q, 1e-6L * w.q) << i;
          }
          EXPECT_EQ(p.within, 0) << i;
        }
      }
    }
}

// The equations of a netlist as cir2mat writes them, at a complex frequency:
// the legend says which entries are capacitances (C s) and inductances
// (1/(L s)); the matrix file holds them at s = 1.
struct Equations {
  Circuit circuit;
  std::map<std::string, std::string> kind;  // entry name -> kind
  int column = -1;                          // of the unknown
};

// The equations of the netlist and the column of the unknown v(...) or i(...).
Equations read_equations(const fs::path& mat, const fs::path& legend, const std::string& unknown) {
  Equations e{read_circuit(e2e::read_file(mat)), {}};
  std::istringstream lines(e2e::read_file(legend));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, element, kind;
    std::getline(fields, name, '\t');
    std::getline(fields, element, '\t');
    std::getline(fields, kind, '\t');
    e.kind[name] = kind;
    for (const auto& [x, col] : e.circuit.unknowns)
      if (kind == "unknown" && element == unknown && x == name) e.column = col;
  }
  return e;
}

// The determinant of the equations at s, or with numerator set the Cramer
// numerator of the unknown.
Complex equations_det(const Equations& e, Complex s, bool numerator) {
  const Circuit& c = e.circuit;
  ComplexMatrix a(c.n, std::vector<Complex>(c.n));
  for (const Entry& x : c.entries) {
    const std::string& kind = e.kind.at(x.name);
    a[x.row][x.col] += kind == "capacitance"  ? x.value * s
                       : kind == "inductance" ? x.value / s
                                              : Complex(x.value);
  }
  if (numerator) {
    for (auto& row : a) row[e.column] = 0;
    for (const Entry& b : c.rhs) a[b.row][e.column] += b.value;
  }
  return determinant(a);
}

// Newton's iteration on f from p; the root it reaches.
Complex newton(const std::function<Complex(Complex)>& f, Complex p) {
  for (int i = 0; i < 60; ++i) {
    const Complex h = 1e-7L * std::abs(p);
    const Complex step = f(p) / ((f(p + h) - f(p - h)) / (2.0L * h));
    p -= step;
    if (std::abs(step) <= 1e-15L * std::abs(p)) break;
  }
  return p;
}

// Against the circuit's own equations, solved numerically: every pole that
// poles.py prints is a root of the determinant and every zero one of the
// numerator, as close as the script says (7 digits, or within its stated
// error), and the DC gain is the solution at s = 0. The 741 is swept on two
// circles: around its characteristic frequency and at 10 MHz, where it
// resolves the poles and zeros above 1 MHz.
TEST(PolesScript, RootsSolveTheCircuitsEquations) {
  struct Case {
    const char* example;
    const char* netlist;
    const char* unknown;
    const char* options;
    std::size_t least_poles, least_zeros;  // lines: a pair is one
  };
  const Case cases[] = {
      {"two-stage", "amp.cir", "v(out)", "", 3, 2},
      {"two-stage", "amp.cir", "v(2)", "", 3, 2},
      {"common-emitter", "ce.cir", "v(out)", "", 5, 3},
      {"ua741", "ua741.cir", "v(out)", "", 3, 2},
      {"ua741", "ua741.cir", "v(out)", " --radius 1e7", 9, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.netlist) + " " + c.unknown + c.options);
    e2e::ScratchDir dir;
    copy_example(dir, c.example, ".");
    const PolesRun run =
        run_poles(dir, std::string(c.netlist) + " " + quoted(c.unknown) + c.options);
    EXPECT_GE(run.poles.size(), c.least_poles);
    EXPECT_GE(run.zeros.size(), c.least_zeros);
    // The equations as matrix entries, which this test's reader takes.
    ASSERT_EQ(e2e::run_program(CIR2MAT_BIN, dir, "", {{"--entries", c.netlist}}).status, 0);
    const std::string stem = fs::path(c.netlist).stem();
    const Equations eq =
        read_equations(dir.work() / (stem + ".mat"), dir.work() / (stem + ".legend"), c.unknown);
    ASSERT_GE(eq.column, 0) << "no unknown " << c.unknown;
    for (bool numerator : {false, true}) {
      for (const PrintedRoot& r : numerator ? run.zeros : run.poles) {
        if (r.s == Complex(0)) continue;
        const Complex root =
            newton([&](Complex s) { return equations_det(eq, s, numerator); }, r.s);
        EXPECT_LE(std::abs(r.s - root), std::max(r.within, 2e-6L) * std::abs(root))
            << (numerator ? "zero " : "pole ") << show(r.s) << ", the equations' root "
            << show(root);
      }
    }
    if (run.dc.find(" dB") != std::string::npos) {
      const Complex dc = equations_det(eq, 0, true) / equations_det(eq, 0, false);
      const std::size_t within = run.dc.find("within ");
      const long double error =
          within == std::string::npos ? 0 : std::strtold(run.dc.c_str() + within + 7, nullptr);
      EXPECT_NEAR(std::strtold(run.dc.c_str(), nullptr), dc.real(),
                  std::max(error, 2e-6L) * std::abs(dc));
    }
    if (HasFailure()) dir.keep();
  }
}

// ---- The README's tour -------------------------------------------------------

struct Step {
  std::string command;   // with the lines of a here-document
  std::string expected;  // the output the README shows
};

// The ```console blocks of the README: "$ " begins a command, "> " continues
// it, any other line is its output.
std::vector<Step> console_steps(const std::string& readme) {
  std::vector<Step> steps;
  std::istringstream lines(readme);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside) {
      inside = line == "```console";
      continue;
    }
    if (line == "```") {
      inside = false;
    } else if (line.rfind("$ ", 0) == 0) {
      steps.push_back({line.substr(2), ""});
    } else if (line.rfind("> ", 0) == 0 || line == ">") {
      steps.back().command += "\n" + line.substr(std::min<std::size_t>(2, line.size()));
    } else {
      steps.back().expected += line + "\n";
    }
  }
  return steps;
}

// Output as the README can show it: CR bytes, trailing blanks and the last
// line ends gone, the digits of the elapsed-time lines set to zero.
std::string shown(const std::string& text) {
  std::istringstream lines(text);
  std::string line, result;
  while (std::getline(lines, line)) {
    std::erase(line, '\r');
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.find("time = ") != std::string::npos || line.find("Время") != std::string::npos)
      std::replace_if(
          line.begin(), line.end(), [](char c) { return c >= '1' && c <= '9'; }, '0');
    result += line + "\n";
  }
  while (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

TEST(Readme, TourPrintsWhatItShows) {
  const std::vector<Step> steps = console_steps(e2e::read_file(kSource / "README.md"));
  ASSERT_GE(steps.size(), 8u) << "the README has no tour";
  // The tour starts at the top of the source tree, with the programs built
  // in build-test.
  e2e::ScratchDir dir;
  for (const char* d : {"templates", "scripts", "examples"})
    fs::create_directory_symlink(kSource / d, dir.work() / d);
  fs::create_directory_symlink(fs::path(SYMEXP_BIN).parent_path().parent_path(),
                               dir.work() / "build-test");
  // One shell runs the whole tour; a line after every command's output
  // parts the outputs.
  const std::string mark = "\n@@@ end of step\n";
  std::string script;
  for (const Step& s : steps) script += s.command + "\necho; echo '@@@ end of step'\n";
  const e2e::RunResult run = run_shell(dir, script);
  std::vector<std::string> outputs;
  std::string console = run.console;
  for (std::size_t at; (at = console.find(mark)) != std::string::npos;) {
    outputs.push_back(console.substr(0, at));
    console.erase(0, at + mark.size());
  }
  ASSERT_EQ(outputs.size(), steps.size()) << run.console << run.errors;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string diff = e2e::first_difference(shown(steps[i].expected), shown(outputs[i]));
    EXPECT_TRUE(diff.empty()) << "$ " << steps[i].command << "\nprints otherwise at line " << diff
                              << "\nerrors: " << run.errors;
  }
  if (HasFailure()) dir.keep();
}

}  // namespace
