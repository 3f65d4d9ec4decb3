// poles.py from the coefficients of symexp --powers: a netlist whose matrix
// file holds elements with powers of s (as cir2mat writes them by default)
// takes no circle. A stand-in cir2mat writes the element form of a series
// R-L into a parallel R-C, whose poles the quadratic formula gives.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SOURCE_DIR;

// V1 in 0; R1 in a 100; L1 a b 10m; C1 b 0 100n; R2 b 0 10k; the output
// v(b). Each element once, with its power of s.
constexpr const char* kMat =
    "rlc\n"
    "gV1i 1 0 4 0 1 0\n"
    "gV1v 4 0 1 0 1 0\n"
    "gR1 1 2 1 2 0.01 0\n"
    "gL1 2 3 2 3 100 -1\n"
    "gC1 3 0 3 0 1e-07 1\n"
    "gR2 3 0 3 0 1e-04 0\n"
    "bV1 4 1\n"
    ".xb 3\n"
    ".e\n";
constexpr const char* kLegend =
    "name\telement\tkind\tvalue\tpower\trow\tcolumn\n"
    "aV1i\tV1\tunit\t1\t0\t1 0\t4 0\n"
    "aV1v\tV1\tunit\t1\t0\t4 0\t1 0\n"
    "aR1\tR1\tconductance\t0.01\t0\t1 2\t1 2\n"
    "aL1\tL1\tinductance\t100\t-1\t2 3\t2 3\n"
    "aC1\tC1\tcapacitance\t1e-07\t1\t3 0\t3 0\n"
    "aR2\tR2\tconductance\t1e-04\t0\t3 0\t3 0\n"
    "bV1\tV1\tsource\t1\t0\t4\t-\n"
    "xb\tv(b)\tunknown\t-\t-\t-\t3\n";

TEST(PolesFromPowers, RootsOfTheCoefficientsWithoutACircle) {
  e2e::ScratchDir dir;
  e2e::write_file(dir.work() / "rlc.mat.fixture", kMat);
  e2e::write_file(dir.work() / "rlc.legend.fixture", kLegend);
  const fs::path fake = dir.work() / "fake-cir2mat";
  e2e::write_file(fake, "#!/bin/sh\nstem=${1%.cir}\ncp \"" + dir.work().string() +
                            "/rlc.mat.fixture\" \"$stem.mat\"\ncp \"" + dir.work().string() +
                            "/rlc.legend.fixture\" \"$stem.legend\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  e2e::write_file(dir.work() / "rlc.cir", "rlc\nV1 in 0 AC 1\nR1 in a 100\n.end\n");
  fs::copy_file(kSource / "templates" / "setup.sym", dir.work() / "setup.sym");
  const e2e::RunResult run = e2e::run_program(
      "/usr/bin/python3", dir, "",
      {{(kSource / "scripts" / "poles.py").string(), "rlc.cir", "v(b)", "--cir2mat", fake.string(),
        "--symexp", SYMEXP_BIN, "--expcalc", EXPCALC_BIN, "--no-install"},
       300,
       -1});
  ASSERT_EQ(run.status, 0) << run.console << run.errors;
  const std::string& text = run.console;
  EXPECT_NE(text.find("v(b) of rlc.cir: from the coefficients of its powers of s"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("too inexact"), std::string::npos) << text;
  EXPECT_EQ(text.find("within"), std::string::npos) << text;
  // H = R2 / (L C R2 s^2 + (L + R1 C R2) s + R1 + R2).
  const double r1 = 100, l = 10e-3, c = 100e-9, r2 = 10e3;
  const double a = l * c * r2, b = l + r1 * c * r2, k = r1 + r2;
  const std::complex<double> pole =
      (-b + std::sqrt(std::complex<double>(b * b - 4 * a * k))) / (2 * a);
  ASSERT_GT(std::abs(pole.imag()), 0);
  std::istringstream lines(text);
  std::string line;
  int pairs = 0;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find("  s = ");
    if (line.rfind("  pair", 0) != 0 || at == std::string::npos) continue;
    ++pairs;
    double re = 0, im = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "  s = %lf +- %lfj", &re, &im), 2) << line;
    EXPECT_LE(std::abs(std::complex<double>(re, im) - pole), 1e-6 * std::abs(pole)) << line;
  }
  EXPECT_EQ(pairs, 1) << text;
  EXPECT_NE(text.find("DC gain: 9.900990e-01"), std::string::npos) << text;
  EXPECT_NE(text.find("high-frequency gain: 0, falling by 40 dB per decade"), std::string::npos)
      << text;
  if (HasFailure()) dir.keep();
}

}  // namespace
