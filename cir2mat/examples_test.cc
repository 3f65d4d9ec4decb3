// The netlists of examples/: each translates cleanly; the five that have a
// hand-written matrix file give the same unknowns through the chain as that
// file does; the Sallen-Key filter, the bridge and the common-emitter stage
// agree with their formulas; the 741 model agrees with a numeric solve of
// its equations and has an open-loop gain of the order of 1e5.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "cir2mat/test_chain.h"

namespace {

namespace fs = std::filesystem;
using cir::testing::Complex;

const fs::path kExamples = fs::path(SOURCE_DIR) / "examples";
const long double kPi = std::numbers::pi_v<long double>;

std::string read(const fs::path& p) { return e2e::read_file(p); }

// The unknowns by name, evaluated through the chain at s.
std::map<std::string, Complex> by_name(cir::testing::Chain& chain, Complex s) {
  std::map<std::string, Complex> values;
  // The results of evaluate are keyed by quantity, such as v(out), while the matrix files use x
  // names; the legend rows of kind unknown link the two. An unknown without a result is left out
  // of the map.
  const std::map<std::string, Complex> by_what = chain.evaluate(s);
  for (const cir::testing::LegendRow& r : chain.legend())
    if (r.kind == "unknown" && by_what.count(r.what)) values[r.name] = by_what.at(r.what);
  return values;
}

// A hand-written matrix file through symexp and expcalc, its entries aC...
// taken for capacitances (their admittance s*C), as the examples name them.
std::map<std::string, Complex> hand_written(const fs::path& mat, Complex s) {
  // symexp turns hand.mat into hand.out, the capacitance lines of that file are rewritten for this
  // s, and expcalc evaluates it into hand.clc. All of this happens on copies in a scratch
  // directory, so the examples stay as they are.
  e2e::ScratchDir dir;
  fs::copy_file(mat, dir.work() / "hand.mat");
  fs::copy_file(mat.parent_path() / "setup.sym", dir.work() / "setup.sym");
  e2e::write_file(dir.work() / "setup.cal",
                  "[precision]\n16\n[notation]\n0\n[lastcount]\n5\n[list]\nx;\n");
  EXPECT_EQ(e2e::run_program(SYMEXP_BIN, dir, "hand.mat\n").status, 0);
  std::istringstream lines(read(dir.work() / "hand.out"));
  std::string line, out;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (line.compare(0, 2, "aC") == 0 && eq != std::string::npos) {
      char text[40];
      // strtold stops at the first character that is not part of the number, so whatever ends the
      // line does no harm.
      const long double c = std::strtold(line.c_str() + eq + 1, nullptr);
      // Just the imaginary part is written, so s must lie on the imaginary axis. For s = 6283.19j
      // and C = 1e-6 the entry becomes about 6.28319e-3j.
      std::snprintf(text, sizeof text, "%.12Le", (s * c).imag());
      // getline removes the newline but not a carriage return, so untouched lines keep theirs and
      // a rewritten line has to supply its own.
      line = line.substr(0, eq) + "=" + text + "j;\r";
    }
    out += line + "\n";
  }
  e2e::write_file(dir.work() / "hand.out", out);
  EXPECT_EQ(e2e::run_program(EXPCALC_BIN, dir, "hand.out\n").status, 0);
  return cir::testing::printed(read(dir.work() / "hand.clc"));
}

TEST(ExampleNetlists, EveryOneTranslatesWithoutWarnings) {
  int netlists = 0;
  for (const auto& d : fs::directory_iterator(kExamples)) {
    if (!d.is_directory()) continue;
    bool found = false;
    for (const auto& f : fs::directory_iterator(d.path())) {
      if (f.path().extension() != ".cir") continue;
      found = true;
      ++netlists;
      e2e::ScratchDir dir;
      fs::copy_file(f.path(), dir.work() / f.path().filename());
      for (const char* form : {"--entries", ""}) {
        std::vector<std::string> args = {f.path().filename().string()};
        if (*form) args.insert(args.begin(), form);
        const e2e::RunResult r = e2e::run_program(CIR2MAT_BIN, dir, "", {.args = args});
        EXPECT_EQ(r.status, 0) << f.path() << r.errors;
        // The edge form leaves out the base-collector capacitance of a
        // transistor wired as a diode, and says so; nothing else is said.
        std::string said;
        std::istringstream lines(r.errors);
        for (std::string line; std::getline(lines, line);)
          if (line.find(": note: ") != std::string::npos &&
              line.find(".Cmu adds nothing (both ends on node ") != std::string::npos)
            std::getline(lines, line);  // the card's text
          else
            said += line + "\n";
        EXPECT_EQ(said, "") << f.path() << " " << form;
      }
    }
    EXPECT_TRUE(found) << d.path() << " has no netlist";
  }
  EXPECT_GE(netlists, 9);
}

// One example directory below examples/, with the netlist and the matrix file to compare inside
// it.
struct Pair {
  const char* dir;
  const char* netlist;
  const char* mat;
};

class HandWritten : public testing::TestWithParam<Pair> {};

TEST_P(HandWritten, NetlistGivesTheSameUnknowns) {
  const Pair& p = GetParam();
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, read(kExamples / p.dir / p.netlist));
  ASSERT_EQ(chain.failure(), "");
  // Both points are imaginary, as hand_written needs. They test the circuit with its capacitors
  // almost open and with them at work: 1 uF has an admittance of 1e-15 at the first and about
  // 6.28e-3 at the second.
  for (Complex s : {Complex(0, 1e-9L), Complex(0, 2 * kPi * 1000)}) {
    const std::map<std::string, Complex> want = hand_written(kExamples / p.dir / p.mat, s);
    const std::map<std::string, Complex> got = by_name(chain, s);
    // With an empty map the loop below would compare nothing and the test would pass. The loop
    // follows the netlist's unknowns, so further ones in the matrix file are not compared.
    ASSERT_FALSE(got.empty());
    for (const auto& [name, v] : got) {
      // Stops here for a missing name, since want.at below would throw.
      ASSERT_TRUE(want.count(name)) << name;
      // The hand-written files carry six digits; their values are exact.
      EXPECT_LE(std::abs(v - want.at(name)), 1e-9L * std::abs(want.at(name)))
          << p.dir << " " << name << " at s = " << s.imag() << "j: " << cir::testing::show(v)
          << ", the matrix file gives " << cir::testing::show(want.at(name));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, HandWritten,
                         testing::Values(Pair{"rc-ladder", "ladder.cir", "ladder.mat"},
                                         Pair{"twin-t", "twint.cir", "twint.mat"},
                                         Pair{"mfb-lowpass", "lowpass.cir", "lowpass.mat"},
                                         Pair{"two-stage", "amp.cir", "amp.mat"},
                                         Pair{"mesh", "mesh.cir", "mesh.mat"}),
                         [](const testing::TestParamInfo<Pair>& info) {
                           // Test names may not contain a hyphen, so twin-t becomes twint.
                           // Directory names must still differ once their hyphens are gone.
                           std::string name = info.param.dir;
                           std::erase(name, '-');
                           return name;
                         });

TEST(ExampleNetlists, SallenKeyFollowsItsTransferFunction) {
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, read(kExamples / "sallen-key" / "sallenkey.cir"));
  const long double r1 = 10e3, r2 = 10e3, c1 = 22e-9, c2 = 10e-9;
  for (long double hz : {10.0L, 1000.0L, 1e4L}) {
    const Complex s(0, 2 * kPi * hz);
    // This is the ratio of output to input, yet it is compared with v(out) itself, so the netlist
    // has to drive the filter with 1.
    const Complex want = 1.0L / (s * s * r1 * r2 * c1 * c2 + s * c2 * (r1 + r2) + 1.0L);
    const Complex got = chain.evaluate(s)["v(out)"];
    EXPECT_LE(std::abs(got - want), 1e-10L * std::abs(want)) << hz << " Hz";
    // At 1 kHz the denominator is about 0.131 + 1.257j, of magnitude 1.263, which gives -2.03 dB.
    // The fixed figure also guards the formula above.
    if (hz == 1000) {
      EXPECT_NEAR(20 * std::log10(std::abs(got)), -2.03, 0.005);
    }
  }
  EXPECT_EQ(chain.failure(), "");
}

TEST(ExampleNetlists, BridgeCurrentByTheveninsTheorem) {
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, read(kExamples / "wheatstone" / "bridge.cir"));
  const long double v = 10, r1 = 1e3, r2 = 1.2e3, r3 = 1e3, r4 = 1e3, rm = 100;
  // The open-circuit voltage is 10 * (0.5 - 0.4545) = 0.4545 V and the resistance 500 + 545.5 +
  // 100 = 1145.5 ohms, so about 0.397 mA flows through the meter.
  const long double i =
      v * (r3 / (r1 + r3) - r4 / (r2 + r4)) / (r1 * r3 / (r1 + r3) + r2 * r4 / (r2 + r4) + rm);
  const Complex got = chain.evaluate(0)["i(Vmeter)"];
  EXPECT_LE(std::abs(got - i), 1e-12L) << cir::testing::show(got);
  EXPECT_EQ(chain.failure(), "");
}

TEST(ExampleNetlists, CommonEmitterMidbandGain) {
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, read(kExamples / "common-emitter" / "ce.cir"));
  const long double gm = 40e-3, rpi = 2.5e3, ro = 100e3, rs = 1e3,
                    rb = 1 / (1 / 100e3L + 1 / 22e3L);
  // The load is about 3.10k and the input resistance about 2.20k, so the midband gain comes to
  // -0.04 * 3098 * 0.687, or about -85.
  const long double rl = 1 / (1 / 4.7e3L + 1 / 10e3L + 1 / ro), rin = 1 / (1 / rb + 1 / rpi);
  const long double midband = -gm * rl * rin / (rs + rin);
  const Complex got = chain.evaluate(Complex(0, 2 * kPi * 1e4))["v(out)"];
  // At 10 kHz the capacitors leave the midband gain within a few percent.
  EXPECT_NEAR(static_cast<double>(std::abs(got) / std::abs(midband)), 1, 0.03)
      << cir::testing::show(got) << " against " << static_cast<double>(midband);
  // The comparison above uses magnitudes and would accept a gain of the wrong sign.
  EXPECT_LT(got.real(), 0) << "the stage inverts";
  EXPECT_EQ(chain.failure(), "");
}

// The 741 through the chain, with the splits of its setup.sym, against
// its equations solved numerically from the legend.
TEST(ExampleNetlists, Ua741OpenLoopGain) {
  const fs::path from = kExamples / "ua741";
  e2e::ScratchDir dir;
  cir::testing::Chain chain(dir, read(from / "ua741.cir"), read(from / "setup.sym"));
  ASSERT_EQ(chain.failure(), "");
  auto solved = [&](Complex s) {
    const std::map<std::string, Complex> v = cir::testing::entry_values(chain.legend(), s);
    int n = 0, out = 0;
    for (const auto& r : chain.legend()) n = std::max({n, r.row, r.row_to, r.column, r.column_to});
    Eigen::MatrixXcd a = Eigen::MatrixXcd::Zero(n, n);
    Eigen::VectorXcd b = Eigen::VectorXcd::Zero(n);
    auto add = [&](int row, int column, std::complex<double> x) {
      if (row > 0 && column > 0) a(row - 1, column - 1) += x;
    };
    for (const auto& r : chain.legend()) {
      if (r.kind == "unknown") {
        out = r.column;
        continue;
      }
      const std::complex<double> x(static_cast<double>(v.at(r.name).real()),
                                   static_cast<double>(v.at(r.name).imag()));
      if (r.kind == "source") {
        if (r.row > 0) b(r.row - 1) += x;
        if (r.row_to > 0) b(r.row_to - 1) -= x;
      } else {  // an entry is the element with edges row -> 0, column -> 0
        add(r.row, r.column, x), add(r.row, r.column_to, -x);
        add(r.row_to, r.column, -x), add(r.row_to, r.column_to, x);
      }
    }
    const Eigen::VectorXcd x = a.fullPivLu().solve(b);
    return Complex(x(out - 1).real(), x(out - 1).imag());
  };
  for (Complex s : {Complex(0, 0), Complex(0, 2 * kPi * 1e3), Complex(0, 2 * kPi * 1e6)}) {
    const Complex want = solved(s), got = chain.evaluate(s)["v(out)"];
    EXPECT_LE(std::abs(got - want), 1e-9L * std::abs(want))
        << s.imag() << ": " << cir::testing::show(got) << ", solved " << cir::testing::show(want);
  }
  // An open-loop gain of about 2e5 and one dominant pole set by the 30 pF:
  // unity gain near 1 MHz.
  EXPECT_GT(std::abs(solved(0)), 1e5);
  EXPECT_LT(std::abs(solved(0)), 1e6);
  EXPECT_NEAR(static_cast<double>(std::abs(solved(Complex(0, 2 * kPi * 1e6)))), 1, 0.2);
  EXPECT_EQ(chain.failure(), "");
}

}  // namespace
