// Every element kind, and subcircuits nested two deep, through the whole
// chain (cir2mat, symexp, expcalc) in both forms of the equations (edges
// and entries) against a modified nodal solve of the same circuit written
// here with Eigen, at DC and at 1 kHz; and cir2mat's matrix file solved
// numerically against the same. The solve here
// is the textbook one and shares nothing with cir2mat: inductors are
// branches with a current of their own (so that DC needs no limit), the
// rows of E and H are not negated, op-amps are nullors of their own.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cir2mat/test_chain.h"

namespace {

using cir::testing::Complex;
using Solution = std::map<std::string, Complex>;

// One element as the netlist writes it, its subcircuits expanded.
struct Part {
  char letter;
  std::string name;
  std::vector<std::string> nodes;
  std::string control{};  // Vctl of F and H
  long double value = 0;
};

class Mna {
 public:
  Mna(const std::vector<Part>& parts, std::complex<double> s) : s_(s) {
    for (const Part& p : parts) {
      if (p.letter == 'L') inductance_[p.name] = p.value;
      for (const std::string& n : p.nodes) node(n);
      if (std::string("VEHLON").find(p.letter) != std::string::npos) branch_[p.name] = 0;
    }
    int k = static_cast<int>(nodes_.size());
    for (const Part& p : parts)
      if (branch_.count(p.name)) branch_[p.name] = k++;
    a_ = Eigen::MatrixXcd::Zero(k, k);
    b_ = Eigen::VectorXcd::Zero(k);
    for (const Part& p : parts) stamp(p);
  }

  bool solvable() const { return Eigen::FullPivLU<Eigen::MatrixXcd>(a_).isInvertible(); }

  // Full pivoting lets the solver judge the rank. A singular matrix means that the test circuit
  // itself is wrong, and it is reported as a failure of its own. The keys v(...) and i(...) must
  // be spelled as the chain prints its unknowns, since expect_close looks them up by name.
  Solution solve() const {
    Eigen::FullPivLU<Eigen::MatrixXcd> lu(a_);
    EXPECT_TRUE(lu.isInvertible()) << "the reference circuit is singular";
    const Eigen::VectorXcd x = lu.solve(b_);
    Solution result;
    for (const auto& [name, i] : nodes_) result["v(" + name + ")"] = x(i);
    for (const auto& [name, k] : branch_) result["i(" + name + ")"] = x(k);
    return result;
  }

 private:
  int node(const std::string& name) {
    if (name == "0") return -1;
    return nodes_.emplace(name, static_cast<int>(nodes_.size())).first->second;
  }
  void add(int r, int c, std::complex<double> v) {
    if (r >= 0 && c >= 0) a_(r, c) += v;
  }
  void stamp(const Part& p) {
    std::vector<int> n;
    for (const std::string& name : p.nodes) n.push_back(nodes_.count(name) ? nodes_[name] : -1);
    const double v = static_cast<double>(p.value);
    const int k = branch_.count(p.name) ? branch_[p.name] : -1;
    auto admittance = [&](std::complex<double> y) {
      add(n[0], n[0], y), add(n[1], n[1], y), add(n[0], n[1], -y), add(n[1], n[0], -y);
    };
    auto branch = [&](int plus, int minus) {
      add(plus, k, 1), add(minus, k, -1), add(k, plus, 1), add(k, minus, -1);
    };
    switch (p.letter) {
      case 'R':
        admittance(1 / v);
        break;
      case 'C':
        admittance(s_ * v);
        break;
      case 'L':
        branch(n[0], n[1]), add(k, k, -s_ * v);
        break;
      case 'G':
        add(n[0], n[2], v), add(n[0], n[3], -v), add(n[1], n[2], -v), add(n[1], n[3], v);
        break;
      case 'V':
        branch(n[0], n[1]), b_(k) += v;
        break;
      case 'I':
        if (n[0] >= 0) b_(n[0]) -= v;
        if (n[1] >= 0) b_(n[1]) += v;
        break;
      case 'E':
        branch(n[0], n[1]), add(k, n[2], -v), add(k, n[3], v);
        break;
      case 'F':
        add(n[0], branch_.at(p.control), v), add(n[1], branch_.at(p.control), -v);
        break;
      case 'H':
        branch(n[0], n[1]), add(k, branch_.at(p.control), -v);
        break;
      case 'K': {  // control: "L1 L2"; the mutual inductance in both branch equations
        const std::string first = p.control.substr(0, p.control.find(' '));
        const std::string second = p.control.substr(p.control.find(' ') + 1);
        const double m =
            v * std::sqrt(static_cast<double>(inductance_.at(first) * inductance_.at(second)));
        add(branch_.at(first), branch_.at(second), -s_ * m);
        add(branch_.at(second), branch_.at(first), -s_ * m);
        break;
      }
      case 'O':
        add(n[0], k, 1), add(k, n[1], 1), add(k, n[2], -1);
        break;
      case 'N':
        add(n[0], k, 1), add(n[1], k, -1), add(k, n[2], 1), add(k, n[3], -1);
        break;
    }
  }

  std::complex<double> s_;
  std::map<std::string, int> nodes_;
  std::map<std::string, int> branch_;
  std::map<std::string, long double> inductance_;
  Eigen::MatrixXcd a_;
  Eigen::VectorXcd b_;
};

Solution reference(const std::vector<Part>& parts, Complex s) {
  return Mna(parts,
             std::complex<double>(static_cast<double>(s.real()), static_cast<double>(s.imag())))
      .solve();
}

// Writes the fields in the order the netlist wants them: name, nodes, controlling source, value. O
// and N cards take no value, and one more token there would be counted as a node.
std::string card(const Part& p) {
  std::string text = p.name;
  for (const std::string& n : p.nodes) text += " " + n;
  if (!p.control.empty()) text += " " + p.control;
  if (p.letter != 'O' && p.letter != 'N') {
    char value[40];
    // 21 significant digits are enough to read an 80-bit long double back unchanged, so the chain
    // and the reference start from the same value.
    std::snprintf(value, sizeof value, " %.21Lg", p.value);
    text += value;
  }
  return text + "\n";
}

struct Case {
  const char* name;
  std::vector<Part> parts;
  std::string requests{};  // .print and .tf cards; none asks for every node
  std::string netlist{};   // written out when the parts alone do not say it
};

// GoogleTest calls this to print the parameter; without it the message would show the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string netlist_of(const Case& c) {
  if (!c.netlist.empty()) return c.netlist;
  std::string text = std::string(c.name) + "\n";
  for (const Part& p : c.parts) text += card(p);
  return text + c.requests + ".end\n";
}

// The s of "DC" for the chain: an inductance is entered as 1/(s L), so s
// stays just off 0; the reference is solved at s = 0 itself.
const Complex kNearDc(0, 1e-9L);
const Complex kOneKilohertz(0, 2 * std::numbers::pi_v<long double> * 1000);
const Complex kOneRadian(0, 1);

// The tolerance is relative to the largest value of the whole reference solution, so an unknown
// that is nearly zero does not fail on rounding. In "sources" v(in) is 3, which makes the allowed
// error at least 3e-9. Only the unknowns in got are compared, because a .print card may ask for
// fewer than the reference has; an empty got is refused, or it would pass without a single
// comparison.
void expect_close(const Solution& want, const Solution& got, const std::string& where) {
  long double scale = 0;
  for (const auto& [what, v] : want) scale = std::max(scale, std::abs(v));
  ASSERT_FALSE(got.empty()) << where << ": no unknowns printed";
  for (const auto& [what, v] : got) {
    ASSERT_TRUE(want.count(what)) << where << ": " << what << " is not in the circuit";
    EXPECT_LE(std::abs(v - want.at(what)), 1e-9L * scale)
        << where << ": " << what << " = " << cir::testing::show(v) << ", expected "
        << cir::testing::show(want.at(what));
  }
}

// Parts list letter, name, nodes, control and value. Sources of 0 V, such as Vs, are there to
// carry the current that controls an F or H. Some controlled sources have a negative gain or
// neither output at ground, so that a wrong sign or a swapped node shows. Every case but the first
// has a capacitor, which makes its matrix at 1 kHz differ from the one at DC.
const Case kCases[] = {
    {"resistors",
     {{'V', "V1", {"in", "0"}, "", 2},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'R', "R2", {"a", "0"}, "", 2.2e3},
      {'R', "R3", {"a", "b"}, "", 4.7e3},
      {'R', "R4", {"b", "0"}, "", 330}},
     ".print v(a) v(b) i(V1)\n"},
    {"capacitors",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'C', "C1", {"a", "0"}, "", 100e-9},
      {'R', "R2", {"a", "b"}, "", 2e3},
      {'C', "C2", {"b", "0"}, "", 47e-9},
      {'C', "C3", {"in", "b"}, "", 10e-9},
      {'R', "R3", {"b", "0"}, "", 10e3}}},
    {"inductors",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 100},
      {'L', "L1", {"a", "b"}, "", 10e-3},
      {'R', "R2", {"b", "0"}, "", 1e3},
      {'L', "L2", {"b", "c"}, "", 47e-3},
      {'R', "R3", {"c", "0"}, "", 220},
      {'C', "C1", {"a", "c"}, "", 1e-6}}},
    {"vccs",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "g"}, "", 1e3},
      {'R', "R2", {"g", "0"}, "", 10e3},
      {'G', "G1", {"d", "0", "g", "0"}, "", 2e-3},
      {'R', "RD", {"d", "0"}, "", 5e3},
      {'G', "G2", {"d", "g", "in", "d"}, "", 0.1e-3},
      {'C', "C1", {"g", "d"}, "", 1e-9}}},
    {"vcvs",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'R', "R2", {"a", "0"}, "", 1e3},
      {'E', "E1", {"b", "0", "a", "0"}, "", 10},
      {'R', "R3", {"b", "c"}, "", 2e3},
      {'R', "R4", {"c", "0"}, "", 3e3},
      {'E', "E2", {"d", "c", "b", "a"}, "", -2},
      {'R', "R5", {"d", "0"}, "", 1e3},
      {'C', "C1", {"a", "d"}, "", 22e-9}},
     ".print v(b) v(c) v(d) i(E2)\n"},
    {"cccs",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'V', "Vs", {"a", "b"}, "", 0},
      {'R', "R2", {"b", "0"}, "", 2e3},
      {'F', "F1", {"0", "c"}, "Vs", 50},
      {'R', "R3", {"c", "0"}, "", 1e3},
      {'F', "F2", {"c", "b"}, "Vs", -3},
      {'C', "C1", {"c", "in"}, "", 4.7e-9}},
     ".print v(a) v(b) v(c) i(Vs)\n"},
    {"ccvs",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'V', "Vs", {"a", "0"}, "", 0},
      {'H', "H1", {"b", "0"}, "Vs", 500},
      {'R', "R2", {"b", "c"}, "", 1e3},
      {'R', "R3", {"c", "0"}, "", 2e3},
      {'H', "H2", {"d", "c"}, "Vs", -100},
      {'R', "R4", {"d", "0"}, "", 1e3},
      {'C', "C1", {"b", "d"}, "", 10e-9}},
     ".print v(b) v(c) v(d) i(H1)\n"},
    {"sources",
     {{'V', "V1", {"in", "0"}, "", 3},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'V', "V2", {"a", "b"}, "", 1.5},
      {'R', "R2", {"b", "0"}, "", 2e3},
      {'I', "I1", {"0", "c"}, "", 2e-3},
      {'R', "R3", {"c", "b"}, "", 500},
      {'I', "I2", {"c", "a"}, "", 0.5e-3},
      {'R', "R4", {"c", "0"}, "", 1e3},
      {'C', "C1", {"c", "in"}, "", 33e-9}},
     ".print v(a) v(b) v(c) i(V1) i(V2)\n"},
    {"opamps",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "n"}, "", 1e3},
      {'R', "R2", {"n", "out"}, "", 4.7e3},
      {'C', "C1", {"n", "out"}, "", 10e-9},
      {'O', "O1", {"out", "0", "n"}},
      {'R', "R3", {"out", "p"}, "", 2e3},
      {'R', "R4", {"p", "0"}, "", 1e3},
      {'O', "O2", {"f", "p", "f"}}},
     ".print v(out) v(f) i(O1)\n"},
    {"nullors",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "n"}, "", 1e3},
      {'R', "R2", {"n", "out"}, "", 2.2e3},
      {'N', "N1", {"out", "0", "0", "n"}},
      {'R', "R3", {"out", "x"}, "", 1e3},
      {'R', "R4", {"x", "0"}, "", 3.3e3},
      {'R', "R5", {"y", "0"}, "", 1e3},
      {'N', "N2", {"x", "y", "in", "y"}},
      {'C', "C1", {"in", "x"}, "", 1e-9}}},
    // Subcircuits nested two deep: a stage of two sections, each section a
    // T of resistors around an amplifier; names and nodes as the expansion
    // makes them.
    {"subcircuits",
     {{'V', "V1", {"in", "0"}, "", 1},
      {'R', "X1.R1", {"in", "X1.m"}, "", 1e3},
      {'R', "X1.XA.R1", {"X1.m", "X1.XA.t"}, "", 2e3},
      {'R', "X1.XA.R2", {"X1.XA.t", "0"}, "", 3e3},
      {'E', "X1.XA.E1", {"X1.n", "0", "X1.XA.t", "0"}, "", 4},
      {'R', "X1.XA.R3", {"X1.XA.t", "X1.n"}, "", 10e3},
      {'R', "X1.XB.R1", {"X1.n", "X1.XB.t"}, "", 2e3},
      {'R', "X1.XB.R2", {"X1.XB.t", "0"}, "", 3e3},
      {'E', "X1.XB.E1", {"out", "0", "X1.XB.t", "0"}, "", 4},
      {'R', "X1.XB.R3", {"X1.XB.t", "out"}, "", 10e3},
      {'C', "X1.C1", {"X1.m", "out"}, "", 1e-9},
      {'R', "RL", {"out", "0"}, "", 1e3}},
     "",
     "Two stages of subcircuits\n"
     "V1 in 0 1\n"
     "X1 in out stage\n"
     "RL out 0 1k\n"
     ".subckt stage a b\n"
     "R1 a m 1k\n"
     "XA m n section\n"
     "XB n b section\n"
     "C1 m b 1n\n"
     ".ends stage\n"
     ".subckt section p q\n"
     "R1 p t 2k\n"
     "R2 t 0 3k\n"
     "E1 q 0 t 0 4\n"
     "R3 t q 10k\n"
     ".ends\n"
     ".end\n"},
};

class ElementKinds : public testing::TestWithParam<Case> {};

const std::vector<std::string> kForms[] = {{}, {"--entries"}};

std::string show(Complex s) { return cir::testing::show(s); }

std::string form_name(const std::vector<std::string>& options) {
  return options.empty() ? "edges" : "entries";
}

TEST_P(ElementKinds, MatrixFileMatchesNumericSolve) {
  const Case& c = GetParam();
  for (const std::vector<std::string>& form : kForms) {
    SCOPED_TRACE(form_name(form));
    e2e::ScratchDir dir;
    cir::testing::Chain chain(dir, netlist_of(c), cir::testing::kSplitsOff, form);
    ASSERT_EQ(chain.failure(), "");
    // A numeric solve of the matrix file at s near 0 would lose the digits
    // of 1/(s L) against the other entries: 1 rad/s instead.
    expect_close(reference(c.parts, kOneRadian), chain.solve(kOneRadian), "1 rad/s");
    expect_close(reference(c.parts, kOneKilohertz), chain.solve(kOneKilohertz), "1 kHz");
    EXPECT_EQ(chain.failure(), "");
    if (HasFailure()) dir.keep();
  }
}

TEST_P(ElementKinds, ChainMatchesNumericSolve) {
  const Case& c = GetParam();
  for (const std::vector<std::string>& form : kForms) {
    SCOPED_TRACE(form_name(form));
    e2e::ScratchDir dir;
    cir::testing::Chain chain(dir, netlist_of(c), cir::testing::kSplitsOff, form);
    ASSERT_EQ(chain.failure(), "");
    // No warnings; only the sources, driven by their values as given, say so.
    const std::string& errors = chain.cir2mat_run().errors;
    const std::string note = "circuit.cir: note: no source has an AC value, so each one excites";
    if (std::string(c.name) == "sources") {
      EXPECT_EQ(errors.find(note), 0u) << errors;
      EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    } else {
      EXPECT_EQ(errors, "");
    }
    expect_close(reference(c.parts, 0), chain.evaluate(kNearDc), "DC");
    expect_close(reference(c.parts, kOneKilohertz), chain.evaluate(kOneKilohertz), "1 kHz");
    EXPECT_EQ(chain.failure(), "");
    if (HasFailure()) dir.keep();
  }
}

INSTANTIATE_TEST_SUITE_P(All, ElementKinds, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and the
                           // names must differ, which binds the name field of every new case.
                           return std::string(info.param.name);
                         });

// SPICE's small-signal rule: once any source has an AC value, the sources
// without one are 0, and transient functions do not hide an AC value. The
// parts are the circuit the rule should give, each source at its AC value.
struct RuleCase {
  const char* name;
  std::string netlist;
  std::vector<Part> parts;
  const char* note;  // part of the note cir2mat gives
  // Files written beside the netlist (included ones), name and text.
  std::vector<std::pair<std::string, std::string>> files = {};
  int warnings = 0;  // lines of warnings cir2mat gives
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

const RuleCase kRuleCases[] = {
    {"bias_supplies",
     "Stage with bias supplies\n"
     "Vin in 0 DC 0.7 AC 1\n"
     "Vcc vcc 0 DC 15\n"
     "Ib 0 out DC 1m\n"
     "Vp p 0 PULSE(0 1 1n 1n 1n 1u 2u)\n"
     "R1 in b 1k\nR2 vcc b 47k\nG1 out 0 b 0 10m\nR3 vcc out 4.7k\nC1 out p 1n\n"
     "R4 p 0 10k\n.print v(out) v(b) i(Vcc)\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'V', "Vcc", {"vcc", "0"}, "", 0},
      {'I', "Ib", {"0", "out"}, "", 0},
      {'V', "Vp", {"p", "0"}, "", 0},
      {'R', "R1", {"in", "b"}, "", 1e3},
      {'R', "R2", {"vcc", "b"}, "", 47e3},
      {'G', "G1", {"out", "0", "b", "0"}, "", 10e-3},
      {'R', "R3", {"vcc", "out"}, "", 4.7e3},
      {'C', "C1", {"out", "p"}, "", 1e-9},
      {'R', "R4", {"p", "0"}, "", 10e3}},
     "Vcc, Ib, Vp have no AC value: 0 in the small-signal circuit"},
    {"transient_then_ac",
     "Two driven sources\n"
     "V1 in 0 SIN(0 1 1k) AC 2\n"
     "I1 0 a sin 0 1m 1k ac 0.5 180\n"
     "V2 b 0 pulse (0 5 0 1n 1n) AC 3 ACPHASE -180\n"
     "V3 c 0 AC\n"
     "R1 in a 1k\nR2 a b 2k\nC1 a 0 10n\nR3 b c 3k\nR4 c a 500\n.end\n",
     {{'V', "V1", {"in", "0"}, "", 2},
      {'I', "I1", {"0", "a"}, "", -0.5},
      {'V', "V2", {"b", "0"}, "", -3},
      {'V', "V3", {"c", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'R', "R2", {"a", "b"}, "", 2e3},
      {'C', "C1", {"a", "0"}, "", 10e-9},
      {'R', "R3", {"b", "c"}, "", 3e3},
      {'R', "R4", {"c", "a"}, "", 500}},
     ""},
    // Sources in a subcircuit follow the rule of the whole circuit.
    {"inside_subcircuits",
     "Supply in a subcircuit\n"
     "Vin in 0 AC 1\nX1 in out stage\nRL out 0 1k\n"
     ".subckt stage a b\nVdd d 0 5\nR1 a b 1k\nR2 d b 2k\n.ends\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'V', "X1.Vdd", {"X1.d", "0"}, "", 0},
      {'R', "X1.R1", {"in", "out"}, "", 1e3},
      {'R', "X1.R2", {"X1.d", "out"}, "", 2e3},
      {'R', "RL", {"out", "0"}, "", 1e3}},
     "X1.Vdd has no AC value"},
};

class SourceRule : public testing::TestWithParam<RuleCase> {};

TEST_P(SourceRule, ChainMatchesNumericSolve) {
  const RuleCase& c = GetParam();
  for (const std::vector<std::string>& form : kForms) {
    SCOPED_TRACE(form_name(form));
    e2e::ScratchDir dir;
    for (const auto& [name, text] : c.files) {
      std::filesystem::create_directories((dir.work() / name).parent_path());
      e2e::write_file(dir.work() / name, text);
    }
    cir::testing::Chain chain(dir, c.netlist, cir::testing::kSplitsOff, form);
    ASSERT_EQ(chain.failure(), "");
    const std::string& errors = chain.cir2mat_run().errors;
    EXPECT_NE(errors.find(c.note), std::string::npos) << errors;
    int warnings = 0;
    for (std::size_t at = errors.find(": warning: "); at != std::string::npos;
         at = errors.find(": warning: ", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.warnings) << errors;
    expect_close(reference(c.parts, 0), chain.evaluate(kNearDc), "DC");
    expect_close(reference(c.parts, kOneKilohertz), chain.evaluate(kOneKilohertz), "1 kHz");
    if (HasFailure()) dir.keep();
  }
}

INSTANTIATE_TEST_SUITE_P(All, SourceRule, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return std::string(info.param.name);
                         });

// Netlists as designers and schematic editors write them: parameters and
// expressions, subcircuit parameters, named values, m=, instance
// parameters that have no small-signal effect, $ comments, µ, .global.
// The parts are the circuit as the values work out.
const RuleCase kDialectCases[] = {
    {"parameters",
     "Parameters and expressions\n"
     ".param Rf=10k gm = 2m\n"
     ".param Rl={Rf/2}\n"
     "Vin in 0 AC 1\n"
     "R1 in a {Rf}\nR2 a 0 {Rf}\n"
     "G1 out 0 a 0 {gm}\nG2 out2 0 out 0 {gm}\n"
     "R3 out 0 {Rl}\n"
     "R4 out2 0 R={2*Rf} tc1=0.001 tc2=1e-6 $ as KiCad writes them\n"
     "C1 out out2 C=10p\n"
     "L1 out2 0 L='1m' m=2\n"
     "C2 a 0 0.1µF\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 10e3},
      {'R', "R2", {"a", "0"}, "", 10e3},
      {'G', "G1", {"out", "0", "a", "0"}, "", 2e-3},
      {'G', "G2", {"out2", "0", "out", "0"}, "", 2e-3},
      {'R', "R3", {"out", "0"}, "", 5e3},
      {'R', "R4", {"out2", "0"}, "", 20e3},
      {'C', "C1", {"out", "out2"}, "", 10e-12},
      {'L', "L1", {"out2", "0"}, "", 0.5e-3},
      {'C', "C2", {"a", "0"}, "", 0.1e-6}},
     "tc1= of R4 ignored: it has no effect on the small-signal circuit"},
    {"subcircuit_parameters",
     "Subcircuit parameters\n"
     ".param gain=3\n"
     ".subckt amp in out params: R=1k k={gain}\n"
     ".param R2={2*R}\n"
     "R1 in mid {R}\nE1 out 0 mid 0 {k}\nR2 mid 0 {R2}\nRo out 0 10k m={k}\n"
     ".ends\n"
     "Vin in 0 AC 1\n"
     "X1 in a amp R=2k\n"
     "X2 a b amp params: k={gain+2}\n"
     "RL b 0 1k\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'R', "X1.R1", {"in", "X1.mid"}, "", 2e3},
      {'E', "X1.E1", {"a", "0", "X1.mid", "0"}, "", 3},
      {'R', "X1.R2", {"X1.mid", "0"}, "", 4e3},
      {'R', "X1.Ro", {"a", "0"}, "", 10e3 / 3},
      {'R', "X2.R1", {"a", "X2.mid"}, "", 1e3},
      {'E', "X2.E1", {"b", "0", "X2.mid", "0"}, "", 5},
      {'R', "X2.R2", {"X2.mid", "0"}, "", 2e3},
      {'R', "X2.Ro", {"b", "0"}, "", 2e3},
      {'R', "RL", {"b", "0"}, "", 1e3}},
     ""},
    {"globals_and_title",
     ".title Global supply node\n"
     ".global vdd\n"
     "Vin in 0 AC 1\n"
     "Vdd vdd 0 DC={2.5*2} $ a supply: 0 here\n"
     "X1 in out stage\n"
     ".subckt stage a b\n"
     "R1 a b 1k\n"
     "R2 vdd b 2.2k ; vdd is the main circuit's\n"
     "C1 b 0 1nF\n"
     ".ends\n"
     "Rload vdd 0 100\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'V', "Vdd", {"vdd", "0"}, "", 0},
      {'R', "X1.R1", {"in", "out"}, "", 1e3},
      {'R', "X1.R2", {"vdd", "out"}, "", 2.2e3},
      {'C', "X1.C1", {"out", "0"}, "", 1e-9},
      {'R', "Rload", {"vdd", "0"}, "", 100}},
     "Vdd has no AC value"},
    {"coupled_inductors",
     "Two transformers\n"
     "Vin in 0 AC 1\nR1 in a 50\nL1 a 0 1m\nL2 b 0 4m\nK1 L1 L2 0.95\nR2 b 0 1k\n"
     "C1 b 0 10n\nL3 c 0 2m\nL4 c d 3m\nKx L4 L3 {-0.5}\nR3 b c 100\nR4 d 0 200\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 50},
      {'L', "L1", {"a", "0"}, "", 1e-3},
      {'L', "L2", {"b", "0"}, "", 4e-3},
      {'K', "K1", {}, "L1 L2", 0.95},
      {'R', "R2", {"b", "0"}, "", 1e3},
      {'C', "C1", {"b", "0"}, "", 10e-9},
      {'L', "L3", {"c", "0"}, "", 2e-3},
      {'L', "L4", {"c", "d"}, "", 3e-3},
      {'K', "Kx", {}, "L4 L3", -0.5},
      {'R', "R3", {"b", "c"}, "", 100},
      {'R', "R4", {"d", "0"}, "", 200}},
     "coupled inductors (K1, Kx)"},
    {"behavioural_sources",
     "Linear VALUE and POLY(1)\n"
     ".param k=2\n"
     "Vin in 0 AC 1\nR1 in a 1k\nR2 a 0 1k\n"
     "E1 b 0 VALUE={2*V(a)+1}\nR3 b c 1k\n"
     "G1 c 0 VALUE = { -1m * v( b, a ) * k }\nR4 c 0 2k\n"
     "E2 d 0 POLY(1) (c,0) 0.5 3\nR5 d 0 1k\n"
     "G2 0 e poly(1) d 0 0 1m 0\nR6 e 0 1k\n.end\n",
     {{'V', "Vin", {"in", "0"}, "", 1},
      {'R', "R1", {"in", "a"}, "", 1e3},
      {'R', "R2", {"a", "0"}, "", 1e3},
      {'E', "E1", {"b", "0", "a", "0"}, "", 2},
      {'R', "R3", {"b", "c"}, "", 1e3},
      {'G', "G1", {"c", "0", "b", "a"}, "", -2e-3},
      {'R', "R4", {"c", "0"}, "", 2e3},
      {'E', "E2", {"d", "0", "c", "0"}, "", 3},
      {'R', "R5", {"d", "0"}, "", 1e3},
      {'G', "G2", {"0", "e", "d", "0"}, "", 1e-3},
      {'R', "R6", {"e", "0"}, "", 1e3}},
     ""},
};

// Exports of schematic editors, their libraries included: KiCad's (a
// .title line, node names with slashes, GND, tc1/tc2 on every resistor, a
// bias supply, a model library with sections) and qucs-s's (.PARAM cards,
// values in braces, a math-function include, a .control block).
const RuleCase kExportCases[] = {
    {"kicad",
     ".title KiCad schematic\n"
     ".include \"models/stage.lib\"\n"
     ".lib \"models/parts.lib\" typical\n"
     "V1 /in GND dc 0 ac 1 sin(0 10m 1k)\n"
     "VCC1 /vcc GND DC 12\n"
     "R1 /vcc /base 47k tc1=0 tc2=0\n"
     "R2 /base GND 10k tc1=0 tc2=0\n"
     "C1 /in /base 1µ\n"
     "XQ1 /out /base GND gm_stage params: gm=40m\n"
     "R3 /vcc /out 2.2k tc1=0 tc2=0\n"
     "C2 /out Net-_C2-Pad2_ 10u\n"
     "RL Net-_C2-Pad2_ GND 10k tc1=0 tc2=0\n"
     ".end\n",
     {{'V', "V1", {"/in", "0"}, "", 1},
      {'V', "VCC1", {"/vcc", "0"}, "", 0},
      {'R', "R1", {"/vcc", "/base"}, "", 47e3},
      {'R', "R2", {"/base", "0"}, "", 10e3},
      {'C', "C1", {"/in", "/base"}, "", 1e-6},
      {'R', "XQ1.Rpi", {"/base", "0"}, "", 2.5e3},
      {'G', "XQ1.G1", {"/out", "0", "/base", "0"}, "", 40e-3},
      {'R', "XQ1.Ro", {"/out", "0"}, "", 100e3},
      {'R', "R3", {"/vcc", "/out"}, "", 2.2e3},
      {'C', "C2", {"/out", "Net-_C2-Pad2_"}, "", 10e-6},
      {'R', "RL", {"Net-_C2-Pad2_", "0"}, "", 10e3}},
     "tc1= of R1, R2, R3, RL ignored",
     {{"models/stage.lib",
       "* the transistor stage, small-signal\n"
       ".subckt gm_stage c b e params: gm=10m\n"
       "Rpi b e {beta/gm}\n"
       "G1 c e b e {gm}\n"
       "Ro c e 100k\n"
       ".ends\n"},
      {"models/parts.lib",
       "* corners\n.lib typical\n.param beta=100\n.endl\n.lib worst\n.param beta=50\n.endl\n"}}},
    {"qucs_s",
     "* Qucs 24.2.1  /home/user/rc.sch\n"
     ".INCLUDE \"mathfunc.inc\"\n"
     ".PARAM C0=100n\n"
     ".PARAM R0=1k\n"
     "V1 _net0 0 DC 0 AC 1 SIN(0 1 1K 0 0 0)\n"
     "R1 _net0 _net1  {R0} tc1=0.0 tc2=0.0 \n"
     "C1 _net1 0  {C0} \n"
     "R2 _net1 _net2  {R0*2} tc1=0.0 tc2=0.0\n"
     "C2 _net2 0 {C0/2}\n"
     "V2 _net3 0 DC 5\n"
     "R3 _net3 _net2 10K tc1=0.0 tc2=0.0\n"
     ".control\nset filetype=ascii\nac dec 10 1 1meg\nwrite rc.txt v(_net2)\n.endc\n"
     ".END\n",
     {{'V', "V1", {"_net0", "0"}, "", 1},
      {'R', "R1", {"_net0", "_net1"}, "", 1e3},
      {'C', "C1", {"_net1", "0"}, "", 100e-9},
      {'R', "R2", {"_net1", "_net2"}, "", 2e3},
      {'C', "C2", {"_net2", "0"}, "", 50e-9},
      {'V', "V2", {"_net3", "0"}, "", 0},
      {'R', "R3", {"_net3", "_net2"}, "", 10e3}},
     "V2 has no AC value",
     {{"mathfunc.inc", ".func log2(x) {log(x)/log(2)}\n.func sgn(x) {x/abs(x)}\n"}},
     1},
};

INSTANTIATE_TEST_SUITE_P(Exports, SourceRule, testing::ValuesIn(kExportCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Dialect, SourceRule, testing::ValuesIn(kDialectCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return std::string(info.param.name);
                         });

// An element whose value is one parameter is named after it: every element
// of its letter with that parameter shares its names, in either form (the
// edge form writes an R as one element, the entry form as aX and aXm).
TEST(Parameters, NameTheEntriesOfTheirElements) {
  using Names = std::set<std::string>;
  for (const std::vector<std::string>& form : kForms) {
    SCOPED_TRACE(form_name(form));
    const bool entries = !form.empty();
    e2e::ScratchDir dir;
    cir::testing::Chain chain(dir, kDialectCases[0].netlist, cir::testing::kSplitsOff, form);
    ASSERT_EQ(chain.failure(), "");
    std::map<std::string, std::set<std::string>> names;  // element -> its names
    for (const cir::testing::LegendRow& r : chain.legend()) names[r.what].insert(r.name);
    EXPECT_EQ(names["R1"], entries ? (Names{"aRf", "aRfm"}) : (Names{"aRf"}));
    EXPECT_EQ(names["R2"], (Names{"aRf"}));
    EXPECT_EQ(names["G1"], (Names{"agm"}));
    EXPECT_EQ(names["G2"], (Names{"agm"}));
    EXPECT_EQ(names["R3"], (Names{"aRl"}));
    EXPECT_EQ(names["R4"], (Names{"aR4"})) << "an expression is no symbol";
    EXPECT_EQ(names["L1"], (Names{"aL1"}));
    EXPECT_NE(chain.cir2mat_run().errors.find(
                  std::string("note: ") + (entries ? "entries" : "elements") +
                  " named after parameters: aRf for R1 and 1 more; agm for G1 and 1 "
                  "more; aRl for R3\n"),
              std::string::npos)
        << chain.cir2mat_run().errors;
    if (HasFailure()) dir.keep();
  }
}

// .tf: the transfer function from one source, every other source set to 0.
TEST(TransferFunction, DrivesItsSourceWithOneAndZeroesTheOthers) {
  const std::vector<Part> parts = {
      {'V', "Vin", {"in", "0"}, "", 5},    {'R', "R1", {"in", "a"}, "", 1e3},
      {'C', "C1", {"a", "0"}, "", 100e-9}, {'V', "V2", {"a", "b"}, "", 2},
      {'I', "I1", {"0", "b"}, "", 1e-3},   {'R', "R2", {"b", "out"}, "", 2e3},
      {'R', "R3", {"out", "0"}, "", 3e3},
  };
  // The first line is the title; without it the Vin card would be taken for one.
  std::string text = "Transfer function\n";
  for (const Part& p : parts) text += card(p);
  text += ".tf v(out) Vin\n";
  // The netlist keeps its 5 V, 2 V and 1 mA, while the reference gets 1, 0 and 0. The indices 0, 3
  // and 4 are Vin, V2 and I1 in the list above and must follow any change to its order.
  std::vector<Part> driven = parts;
  driven[0].value = 1;
  driven[3].value = 0;
  driven[4].value = 0;
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, text);
  ASSERT_EQ(chain.failure(), "");
  const Solution got = chain.evaluate(kOneKilohertz);
  ASSERT_EQ(got.size(), 1u) << "one unknown, the output";
  const Solution want = reference(driven, kOneKilohertz);
  // Only v(out) is passed on, so the tolerance is relative to the output itself and not to a
  // larger voltage elsewhere in the circuit.
  expect_close({{"v(out)", want.at("v(out)")}}, got, "1 kHz");
  if (HasFailure()) dir.keep();
}

// ---- Random circuits ----------------------------------------------------------

// A random circuit of every element kind: a tree of resistors over six
// nodes, a source behind a resistor, a 0 V source that senses the current
// for F and H, an inverting op-amp stage whose current is asked for, a
// nullor, random further elements, a pair of coupled inductors, and a
// subcircuit called twice. The parts are the circuit expanded, for the
// reference; the text is the netlist as written.
struct RandomCircuit {
  std::vector<Part> parts;
  std::string netlist;
};

RandomCircuit random_circuit(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto spread = [&](long double low, long double high) {
    return low * std::pow(high / low, std::uniform_real_distribution<long double>(0, 1)(rng));
  };
  const std::vector<std::string> nodes = {"0", "n1", "n2", "n3", "n4", "n5", "n6"};
  auto any_node = [&] { return nodes[pick(7)]; };
  auto pair = [&] {
    std::string a = any_node(), b = any_node();
    while (b == a) b = any_node();
    return std::pair{a, b};
  };
  auto gain = [&] { return (pick(2) ? 1 : -1) * spread(0.2L, 3); };
  RandomCircuit c;
  std::vector<Part>& p = c.parts;
  p.push_back({'V', "V1", {"in", "0"}, "", 1});
  p.push_back({'R', "R0", {"in", "n1"}, "", spread(100, 1e4)});
  for (int i = 2; i <= 6; ++i)
    p.push_back({'R',
                 "Rt" + std::to_string(i),
                 {"n" + std::to_string(i), "n" + std::to_string(1 + pick(i - 1))},
                 "",
                 spread(100, 1e4)});
  p.push_back({'R', "Rg", {"n" + std::to_string(1 + pick(6)), "0"}, "", spread(100, 1e4)});
  p.push_back({'V', "Vs", {"n3", "ns"}, "", 0});
  p.push_back({'R', "Rs", {"ns", any_node()}, "", spread(100, 1e4)});
  p.push_back({'R', "Ri", {any_node(), "oi"}, "", spread(1e3, 1e4)});
  p.push_back({'R', "Rf", {"oi", "oo"}, "", spread(1e3, 1e4)});
  p.push_back({'C', "Cf", {"oi", "oo"}, "", spread(1e-9, 1e-7)});
  p.push_back({'O', "O1", {"oo", "0", "oi"}});
  p.push_back({'R', "Ro", {"oo", any_node()}, "", spread(1e3, 1e4)});
  const auto [na, nb] = pair();
  const auto [nc, nd] = pair();
  p.push_back({'N', "N1", {na, nb, nc, nd}});
  const int extra = 5 + pick(4);
  for (int i = 0; i < extra; ++i) {
    const auto [a, b] = pair();
    const auto [k, l] = pair();
    const std::string name = "x" + std::to_string(i);
    switch (pick(8)) {
      case 0:
        p.push_back({'R', "R" + name, {a, b}, "", spread(100, 1e4)});
        break;
      case 1:
        p.push_back({'C', "C" + name, {a, b}, "", spread(1e-9, 1e-7)});
        break;
      case 2:
        p.push_back({'L', "L" + name, {a, b}, "", spread(1e-3, 1e-1)});
        break;
      case 3:
        p.push_back({'G', "G" + name, {a, b, k, l}, "", gain() * 1e-3L});
        break;
      case 4:
        p.push_back({'E', "E" + name, {a, b, k, l}, "", gain()});
        break;
      case 5:
        p.push_back({'F', "F" + name, {a, b}, "Vs", gain()});
        break;
      case 6:
        p.push_back({'H', "H" + name, {a, b}, "Vs", gain() * 1e3L});
        break;
      default:
        p.push_back({'I', "I" + name, {a, b}, "", spread(1e-4, 1e-3)});
        break;
    }
  }
  // The subcircuit cell p q: p -R1- t -Vm- u -R2- q, C1 from t to ground,
  // F1 driven by the current of its own Vm into q.
  const long double r1 = spread(100, 1e4), r2 = spread(100, 1e4), c1 = spread(1e-9, 1e-7),
                    f1 = gain();
  c.netlist = "Random circuit " + std::to_string(seed) + "\n";
  for (int x = 1; x <= 2; ++x) {
    const auto [from, to] = pair();
    const std::string at = "X" + std::to_string(x) + ".";
    c.netlist += "X" + std::to_string(x) + " " + from + " " + to + " cell\n";
    p.push_back({'R', at + "R1", {from, at + "t"}, "", r1});
    p.push_back({'V', at + "Vm", {at + "t", at + "u"}, "", 0});
    p.push_back({'R', at + "R2", {at + "u", to}, "", r2});
    p.push_back({'C', at + "C1", {at + "t", "0"}, "", c1});
    p.push_back({'F', at + "F1", {to, "0"}, at + "Vm", f1});
  }
  // A coupled pair, its ends anywhere (floating ones included), drawn
  // apart so that the rest of the circuit stays what the seed made it.
  std::mt19937 coupling_rng(seed + 1000);
  auto coupling_node = [&] {
    return nodes[std::uniform_int_distribution<int>(0, 6)(coupling_rng)];
  };
  std::string ends[4];
  for (int i = 0; i < 4; i += 2) {
    ends[i] = coupling_node(), ends[i + 1] = coupling_node();
    while (ends[i + 1] == ends[i]) ends[i + 1] = coupling_node();
  }
  auto unit = [&] { return std::uniform_real_distribution<long double>(0, 1)(coupling_rng); };
  p.push_back({'L', "Lk1", {ends[0], ends[1]}, "", 1e-3L * (1 + 9 * unit())});
  p.push_back({'L', "Lk2", {ends[2], ends[3]}, "", 1e-3L * (1 + 9 * unit())});
  p.push_back({'K', "Kk", {}, "Lk1 Lk2", (unit() < 0.5 ? -1 : 1) * (0.2L + 0.7L * unit())});
  for (const Part& part : p)
    if (part.name.find('.') == std::string::npos) c.netlist += card(part);
  char values[200];
  std::snprintf(values, sizeof values,
                ".subckt cell p q\nR1 p t %.21Lg\nVm t u 0\nR2 u q %.21Lg\nC1 t 0 %.21Lg\n"
                "F1 q 0 Vm %.21Lg\n.ends\n",
                r1, r2, c1, f1);
  c.netlist += values;
  c.netlist += ".print v(n6) v(n2) v(oo) i(V1) i(O1)\n.end\n";
  return c;
}

// Random circuits through the chain in both forms, tree and shared mode,
// against the numeric solve; a circuit whose equations are singular at
// either frequency is passed over for the next seed.
TEST(RandomCircuits, ChainMatchesNumericSolveInBothFormsAndModes) {
  int tried = 0;
  for (unsigned seed = 1; tried < 6 && seed < 100; ++seed) {
    const RandomCircuit c = random_circuit(seed);
    auto numeric = [](const std::vector<Part>& parts, Complex s) {
      return Mna(parts, std::complex<double>(static_cast<double>(s.real()),
                                             static_cast<double>(s.imag())));
    };
    if (!numeric(c.parts, kOneRadian).solvable() || !numeric(c.parts, kOneKilohertz).solvable())
      continue;
    ++tried;
    for (const std::vector<std::string>& form : kForms)
      for (const bool shared : {false, true}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + form_name(form) +
                     (shared ? ", shared" : ", tree"));
        e2e::ScratchDir dir;
        cir::testing::Chain chain(
            dir, c.netlist, cir::testing::kSplitsOff, form,
            shared ? std::vector<std::string>{"--shared"} : std::vector<std::string>{});
        ASSERT_EQ(chain.failure(), "") << c.netlist;
        for (Complex s : {kOneRadian, kOneKilohertz})
          expect_close(reference(c.parts, s), chain.evaluate(s), show(s));
        EXPECT_EQ(chain.failure(), "");
        if (HasFailure()) {
          dir.keep();
          return;
        }
      }
  }
  EXPECT_EQ(tried, 6) << "too many singular circuits";
}

// ---- The edge form: no cancelling terms, every digit kept ------------------

// setup.sym with the splits at two to five nodes on, for graphs of more
// than 4 nodes.
const std::string kSplitsOn =
    "Five-node split\n4 0.3\nFour-node split\n4 0.3\nThree-node split\n4 0.3\n"
    "Two-node split\n4 0.4\n";

// The number of products in symexp's det when written out: the result
// file with every value line 1 and every sign + evaluated by expcalc.
long double term_count(const e2e::ScratchDir& dir, const std::string& out) {
  std::istringstream lines(out);
  std::string line, counted;
  bool statements = false;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (!statements && eq != std::string::npos && (line[0] == 'a' || line[0] == 'b')) {
      line = line.substr(0, eq) + "=1;\r";
    } else if (line.rfind("det=", 0) == 0 || statements) {
      statements = true;
      std::replace(line.begin(), line.end(), '-', '+');
    }
    counted += line + "\n";
  }
  e2e::write_file(dir.work() / "count.out", counted);
  e2e::write_file(dir.work() / "setup.cal",
                  "[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\ndet;\n");
  const e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir, "count.out\n");
  EXPECT_EQ(calc.status, 0) << calc.console;
  return cir::testing::printed(e2e::read_file(dir.work() / "count.clc"))["det"].real();
}

// The spanning trees of the graph of the two-terminal elements, by the
// matrix-tree theorem: the determinant of the Laplacian with every edge 1,
// ground's row and column struck.
long double spanning_trees(const std::vector<Part>& parts) {
  std::map<std::string, int> index;
  for (const Part& p : parts)
    for (const std::string& n : p.nodes)
      if (n != "0") index.emplace(n, static_cast<int>(index.size()));
  Eigen::MatrixXd laplacian = Eigen::MatrixXd::Zero(index.size(), index.size());
  for (const Part& p : parts) {
    if (p.letter == 'I') continue;
    const int a = p.nodes[0] == "0" ? -1 : index[p.nodes[0]];
    const int b = p.nodes[1] == "0" ? -1 : index[p.nodes[1]];
    if (a >= 0) laplacian(a, a) += 1;
    if (b >= 0) laplacian(b, b) += 1;
    if (a >= 0 && b >= 0) laplacian(a, b) -= 1, laplacian(b, a) -= 1;
  }
  return std::round(laplacian.determinant());
}

// A k x k grid of resistors, its corner node g1_1 fed by a current source
// and tied to ground by R0; names and values differ from edge to edge.
std::vector<Part> grid(int k) {
  auto node = [](int i, int j) { return "g" + std::to_string(i) + "_" + std::to_string(j); };
  std::vector<Part> parts = {{'I', "I1", {"0", node(1, 1)}, "", 1e-3},
                             {'R', "R0", {node(1, 1), "0"}, "", 50}};
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) {
      const std::string at = std::to_string(i) + std::to_string(j);
      if (j < k)
        parts.push_back({'R', "Rh" + at, {node(i, j), node(i, j + 1)}, "", 100.0L * i + j});
      if (i < k) parts.push_back({'R', "Rv" + at, {node(i, j), node(i + 1, j)}, "", 10.0L * j + i});
    }
  return parts;
}

// R, C, L and a conductance written as G, with a parallel pair and a
// shorted resistor that cir2mat leaves out.
const std::vector<Part> kReactive = {
    {'I', "I1", {"0", "a"}, "", 1e-3},           {'R', "R1", {"a", "0"}, "", 1e3},
    {'C', "C1", {"a", "b"}, "", 1e-9},           {'L', "L1", {"b", "0"}, "", 1e-3},
    {'R', "R2", {"b", "c"}, "", 2.2e3},          {'C', "C2", {"c", "0"}, "", 4.7e-9},
    {'G', "G1", {"a", "c", "a", "c"}, "", 1e-4}, {'L', "L2", {"c", "a"}, "", 4.7e-3},
    {'R', "R3", {"c", "0"}, "", 10e3},           {'R', "R4", {"c", "d"}, "", 1e3},
    {'C', "C3", {"d", "0"}, "", 1e-9},           {'R', "R5", {"d", "d"}, "", 1},
};

std::string netlist_with(const std::string& title, const std::vector<Part>& parts,
                         const std::string& requests) {
  std::string text = title + "\n";
  for (const Part& p : parts) text += card(p);
  return text + requests + ".end\n";
}

// The determinant of a network of R, C, L and G in the edge form has one
// product per spanning tree, in the tree mode and in the shared mode, with
// the splits at two to five nodes off (their combination of the parts
// writes products of opposite signs); the entry form has many more.
TEST(EdgeForm, DeterminantHasOneProductPerSpanningTree) {
  struct Network {
    const char* name;
    std::vector<Part> parts;
    std::string print;
  };
  const Network networks[] = {{"grid3", grid(3), ".print v(g3_3)\n"},
                              {"grid4", grid(4), ".print v(g4_4)\n"},
                              {"reactive", kReactive, ".print v(d)\n"}};
  for (const Network& n : networks) {
    std::vector<Part> kept = n.parts;
    std::erase_if(kept, [](const Part& p) { return p.nodes[0] == p.nodes[1]; });
    const long double trees = spanning_trees(kept);
    {
      SCOPED_TRACE(n.name);
      e2e::ScratchDir dir;
      cir::testing::Chain chain(dir, netlist_with(n.name, n.parts, n.print));
      ASSERT_EQ(chain.failure(), "");
      EXPECT_EQ(term_count(dir, chain.result_file()), trees);
      const e2e::RunResult shared =
          e2e::run_program(SYMEXP_BIN, dir, "", {.args = {"--shared", "circuit.mat"}});
      ASSERT_EQ(shared.status, 0) << shared.console;
      EXPECT_EQ(term_count(dir, e2e::read_file(dir.work() / "circuit.out")), trees) << "shared";
      if (HasFailure()) dir.keep();
    }
  }
  e2e::ScratchDir dir;
  cir::testing::Chain entries(dir, netlist_with("grid3", grid(3), ".print v(g3_3)\n"),
                              cir::testing::kSplitsOff, {"--entries"});
  ASSERT_EQ(entries.failure(), "");
  EXPECT_GT(term_count(dir, entries.result_file()), 2 * spanning_trees(grid(3)))
      << "the entry form writes pairs that cancel";
}

// The issue's bond wire: 1 nH between two nodes of a 1 Mohm network. Its
// admittance is 1e14 times that of the resistors at 1 Hz; in the entry form
// it entered as Y*Y - Y*Y and v(b) lost 6 digits at 1 Hz. Against the
// closed form R2 / ((R1 + sL)(1 + s R2 C) + R2), 1 Hz to 1 MHz.
TEST(EdgeForm, BondWireKeepsEveryDigit) {
  const char* netlist =
      "Bond wire\nV1 in 0 AC 1\nR1 in a 1meg\nL1 a b 1n\nR2 b 0 1meg\nC1 b 0 1p\n.print v(b)\n";
  const long double r1 = 1e6L, l = 1e-9L, r2 = 1e6L, c = 1e-12L;
  for (const std::string* setup : {&cir::testing::kSplitsOff, &kSplitsOn}) {
    e2e::ScratchDir dir;
    cir::testing::Chain chain(dir, netlist, *setup);
    ASSERT_EQ(chain.failure(), "");
    for (long double hz = 1; hz <= 1e6L; hz *= 10) {
      const Complex s(0, 2 * std::numbers::pi_v<long double> * hz);
      const Complex want = r2 / ((r1 + s * l) * (1.0L + s * r2 * c) + r2);
      const Complex got = chain.evaluate(s)["v(b)"];
      EXPECT_LE(std::abs(got - want), 1e-12L * std::abs(want))
          << hz << " Hz: " << cir::testing::show(got) << ", exact " << cir::testing::show(want);
    }
    EXPECT_EQ(chain.failure(), "");
  }
}

// The determinant of a 40-section ladder (series 1 uH with its winding of
// 0.1 ohm, 400 pF shunts, 50 ohm at both ends, a Norton source) at 1 Hz,
// with the splits on, and its output voltage: against the sums over the
// spanning trees and the two-trees built up section by section from the
// load, which subtract nothing. In the entry form the determinant was off
// by 1e38.
TEST(EdgeForm, LadderDeterminantAtOneHertz) {
  constexpr int kSections = 40;
  const long double l = 1e-6L, rw = 0.1L, c = 400e-12L, r = 50, current = 20e-3L;
  std::string netlist = "Ladder\nI1 0 n0 20m\nRs n0 0 50\n";
  for (int k = 1; k <= kSections; ++k) {
    const std::string at = std::to_string(k), before = std::to_string(k - 1);
    netlist += "L" + at + " n" + before + " m" + at + " 1u\nRw" + at + " m" + at + " n" + at +
               " 0.1\nC" + at + " n" + at + " 0 400p\n";
  }
  netlist += "RL n40 0 50\n.print v(n40)\n";
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, netlist, kSplitsOn);
  ASSERT_EQ(chain.failure(), "");
  const Complex s(0, 2 * std::numbers::pi_v<long double>);
  // A two-terminal part between a node and ground: its tree sum t and its
  // two-tree sum f (the node apart from ground); an edge of admittance y
  // has t = y, f = 1.
  struct Part {
    Complex t, f;
  };
  auto series = [](Part a, Part b) { return Part{a.t * b.t, a.f * b.t + a.t * b.f}; };
  auto parallel = [](Part a, Part b) { return Part{a.t * b.f + a.f * b.t, a.f * b.f}; };
  auto edge = [](Complex y) { return Part{y, 1}; };
  Part load = parallel(edge(s * c), edge(1 / r));
  Complex gain = 1;  // v(n40) / v(n0)
  for (int k = kSections; k >= 1; --k) {
    const Part branch = series(edge(1.0L / (s * l)), series(edge(1 / rw), load));
    gain *= (load.f / load.t) / (branch.f / branch.t);
    load = parallel(k > 1 ? edge(s * c) : edge(1 / r), branch);
  }
  const Complex want_det = load.t, want_out = current * load.f / load.t * gain;
  const Complex out = chain.evaluate(s)["v(n40)"];
  EXPECT_LE(std::abs(chain.det() - want_det), 1e-9L * std::abs(want_det))
      << cir::testing::show(chain.det()) << ", exact " << cir::testing::show(want_det);
  EXPECT_LE(std::abs(out - want_out), 1e-9L * std::abs(want_out))
      << cir::testing::show(out) << ", exact " << cir::testing::show(want_out);
  EXPECT_EQ(chain.failure(), "");
  if (HasFailure()) dir.keep();
}

}  // namespace

namespace {

// An RLC ladder: a 50-ohm source, per section a series R (the winding of
// the L) and L and a shunt C, and a 50-ohm load at the last node.
std::string ladder_netlist(int sections) {
  std::string text = "ladder\nVs in 0 AC 1\nRs in n0 50\n";
  for (int k = 1; k <= sections; ++k) {
    std::string n = std::to_string(k), before = std::to_string(k - 1);
    text += "R" + n + " n" + before + " m" + n + " 0.1\n";
    text += "L" + n + " m" + n + " n" + n + " 10u\n";
    text += "C" + n + " n" + n + " 0 1n\n";
  }
  return text + "RL n" + std::to_string(sections) + " 0 50\n.print v(n" + std::to_string(sections) +
         ") i(Vs)\n.end\n";
}

// The ladder solved by its chain matrix, from the load to the source.
Solution ladder_solution(int sections, Complex s) {
  const Complex z = 0.1L + s * 10e-6L, y = s * 1e-9L;
  Complex a = 1, b = 0, c = 0, d = 1;  // the chain matrix from n0 on
  for (int k = 0; k < sections; ++k) {
    // times [[1, z], [0, 1]] [[1, 0], [y, 1]]
    Complex a2 = a * (1.0L + z * y) + b * y, b2 = a * z + b;
    Complex c2 = c * (1.0L + z * y) + d * y, d2 = c * z + d;
    a = a2, b = b2, c = c2, d = d2;
  }
  const Complex v_out_per_v0 = 1.0L / (a + b / 50.0L);
  const Complex i0_per_v0 = (c + d / 50.0L) * v_out_per_v0;
  // The source drives n0 through Rs: v0 = 1 / (1 + 50 i0_per_v0).
  const Complex v0 = 1.0L / (1.0L + 50.0L * i0_per_v0);
  return {{"v(n" + std::to_string(sections) + ")", v_out_per_v0 * v0}, {"i(Vs)", -i0_per_v0 * v0}};
}

// Ladders whose result files, with the splits on, subtract large and nearly
// equal values at low frequencies: every printed value is right to 1e-10 of
// its size all the same (the entries themselves are written with 13 digits,
// which moves the values by about 1e-12).
TEST(Ladders, RightAtEveryFrequencyWithTheSplitsOn) {
  struct Case {
    int sections;
    const char* setup_sym;
  } cases[] = {
      {5, "five\n0 0\nfour\n0 0\nthree\n10 0.5\ntwo\n0 0\n"},
      {12, "five\n10 0.3\nfour\n10 0.3\nthree\n10 0.3\ntwo\n10 0.3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sections) + " sections");
    e2e::ScratchDir dir;
    cir::testing::Chain chain(dir, ladder_netlist(c.sections), c.setup_sym);
    ASSERT_EQ(chain.failure(), "");
    for (long double f : {1.0L, 10.0L, 1e3L, 1e6L}) {
      const Complex s(0, 2 * std::numbers::pi_v<long double> * f);
      const Solution want = ladder_solution(c.sections, s);
      const Solution got = chain.evaluate(s);
      ASSERT_EQ(chain.failure(), "") << f << " Hz";
      for (const auto& [what, value] : want) {
        ASSERT_TRUE(got.count(what)) << what;
        EXPECT_LE(std::abs(got.at(what) - value), 1e-10L * std::abs(value))
            << what << " at " << f << " Hz: " << cir::testing::show(got.at(what)) << " against "
            << cir::testing::show(value);
      }
    }
    if (HasFailure()) dir.keep();
  }
}

}  // namespace
