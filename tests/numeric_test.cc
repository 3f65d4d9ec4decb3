// The whole chain on random systems: symexp writes the determinant and the
// Cramer numerators, expcalc evaluates them, and every printed value must
// agree with a numeric solution of the same system, under several settings
// of the splits at two to five nodes, in tree mode and in the shared mode.
//
// SYMEXP_E2E_CASES sets the number of cases per family (default 64) and
// SYMEXP_E2E_SEED the seed they are drawn from, for longer runs by hand;
// SYMEXP_E2E_ONLY=k runs case k of each family alone, to repeat a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/oracle.h"
#include "tests/process.h"
#include "tests/random_system.h"

namespace {

namespace fs = std::filesystem;
using e2e::Family;
using e2e::LinearSystem;

constexpr int kShards = 8;         // ctest runs the shards side by side
constexpr int kFailuresShown = 3;  // per shard, then the shard stops
// Tolerance: relative to the sum of the products' sizes, plus a little of
// the bound on any product of one entry per row or column, since the
// factored formulas may add and take away terms whose rounding remains.
constexpr long double kRelative = 1e-10L;
constexpr long double kRounding = 1e-14L;

long double tolerance(const e2e::Determinant& d) {
  return kRelative * d.scale + kRounding * d.bound;
}

struct SplitSettings {
  const char* name;
  const char* text;     // setup.sym: five-, four-, three-, two-node split
  bool shared = false;  // symexp --shared
};

const SplitSettings kSplitSettings[] = {
    {"no splits", "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n0 0\n"},
    {"two nodes, 0.1", "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n2 0.1\n"},
    {"two nodes, 0.5", "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n2 0.5\n"},
    {"three to five", "five\n4 0.4\nfour\n3 0.3\nthree\n2 0.25\ntwo\n0 0\n"},
    {"all, always", "five\n-1 0.5\nfour\n-1 0.5\nthree\n-1 0.5\ntwo\n-1 0.5\n"},
    {"no splits, shared", "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n0 0\n", true},
    {"all, always, shared", "five\n-1 0.5\nfour\n-1 0.5\nthree\n-1 0.5\ntwo\n-1 0.5\n", true},
};

long env_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The reference: determinant and numerators of the system as numbers, the
// ideal entries taken as the coefficient of their product.
struct Reference {
  e2e::Determinant det;
  std::map<int, e2e::Determinant> numerator;  // by column
};

Reference solve(const LinearSystem& s) {
  Reference ref;
  e2e::Coefficients det = e2e::determinant_matrix(s);
  ref.det = e2e::ideal_coefficient(det.a, det.ideals);
  for (int col : s.unknowns) {
    e2e::Coefficients num = e2e::numerator_matrix(s, col);
    ref.numerator[col] = e2e::ideal_coefficient(num.a, num.ideals);
  }
  return ref;
}

// name -> printed value text of a .clc file (the header line skipped).
std::map<std::string, std::string> printed_values(const std::string& clc) {
  std::map<std::string, std::string> values;
  std::istringstream lines(clc);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

bool parse_value(const std::string& text, long double* value) {
  char* end = nullptr;
  *value = std::strtold(text.c_str(), &end);
  return end != text.c_str();
}

std::string setup_cal(const LinearSystem& s) {
  std::string list = "det";
  for (int col : s.unknowns) list += "," + e2e::unknown_name(col);
  return "[precision]\n16\n[notation]\n0\n[lastcount]\n0\n[list]\n" + list + ";\n";
}

std::string show(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.19Lg", v);
  return text;
}

// Runs both programs on one case under one setup; returns what went wrong.
std::string check_case(const LinearSystem& s, const std::string& mat, const Reference& ref,
                       const SplitSettings& setup, e2e::ScratchDir& dir) {
  e2e::write_file(dir.work() / "case.mat", mat);
  e2e::write_file(dir.work() / "setup.sym", setup.text);
  e2e::write_file(dir.work() / "setup.cal", setup_cal(s));
  e2e::RunOptions options;
  if (setup.shared) options.args = {"--shared"};
  e2e::RunResult sym = e2e::run_program(SYMEXP_BIN, dir, "case.mat\n", options);
  if (sym.status != 0)
    return "symexp ended with status " + std::to_string(sym.status) +
           (sym.signaled ? " (a signal: a crash or the time limit)" : "") + "\n" + sym.console +
           sym.errors;
  e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir, "case.out\n");
  if (calc.status != 0)
    return "expcalc ended with status " + std::to_string(calc.status) + "\n" + calc.console +
           calc.errors;

  std::map<std::string, std::string> printed =
      printed_values(e2e::read_file(dir.work() / "case.clc"));
  std::string problems;
  long double det = 0;
  if (!parse_value(printed["det"], &det)) return "no value printed for det";
  if (!(std::fabs(det - ref.det.value) <= tolerance(ref.det)))
    problems += "det = " + show(det) + ", expected " + show(ref.det.value) + " +- " +
                show(tolerance(ref.det)) + "\n";
  if (det == 0) return problems;  // x is then undefined
  for (int col : s.unknowns) {
    const std::string name = e2e::unknown_name(col);
    const e2e::Determinant& want = ref.numerator.at(col);
    long double x = 0;
    if (!parse_value(printed[name], &x) || !std::isfinite(x)) {
      problems += name + " printed as \"" + printed[name] + "\"\n";
      continue;
    }
    // x = numerator / det, so x * det gives back the numerator.
    const long double got = x * det;
    if (!(std::fabs(got - want.value) <= tolerance(want) + 1e-15L * std::fabs(got)))
      problems += name + " * det = " + show(got) + ", expected numerator " + show(want.value) +
                  " +- " + show(tolerance(want)) + "\n";
  }
  return problems;
}

}  // namespace

namespace e2e {
void PrintTo(Family family, std::ostream* os) { *os << family_name(family); }
}  // namespace e2e

namespace {

class RandomSystems : public testing::TestWithParam<std::tuple<Family, int>> {};

TEST_P(RandomSystems, ValuesMatchNumericSolution) {
  if (!fs::exists(SYMEXP_BIN) || !fs::exists(EXPCALC_BIN))
    GTEST_SKIP() << "symexp or expcalc not built";
  const auto [family, shard] = GetParam();
  const std::uint64_t seed = env_number("SYMEXP_E2E_SEED", 1);
  const long only = env_number("SYMEXP_E2E_ONLY", -1);
  const long cases = std::max(env_number("SYMEXP_E2E_CASES", 64), only + 1);
  int failures = 0;
  for (long index = shard; index < cases && failures < kFailuresShown; index += kShards) {
    if (only >= 0 && index != only) continue;
    const std::uint64_t case_seed =
        mix(mix(seed) ^ mix(static_cast<std::uint64_t>(family) << 32 ^ index));
    const LinearSystem s = e2e::make_system(family, case_seed);
    const std::string mat = e2e::mat_text(s, case_seed);
    const Reference ref = solve(s);
    // Every setup runs, so that the report shows which splits go wrong.
    std::string report;
    for (const SplitSettings& setup : kSplitSettings) {
      e2e::ScratchDir dir;
      std::string problems = check_case(s, mat, ref, setup, dir);
      if (problems.empty()) continue;
      dir.keep();
      report += "setup \"" + std::string(setup.name) + "\", files kept in " + dir.work().string() +
                ":\n" + problems;
    }
    if (report.empty()) continue;
    ADD_FAILURE() << e2e::family_name(family) << " case " << index << " (SYMEXP_E2E_SEED=" << seed
                  << " SYMEXP_E2E_ONLY=" << index << ")\n"
                  << report << "case.mat:\n"
                  << mat;
    ++failures;
  }
}

std::string shard_name(const testing::TestParamInfo<std::tuple<Family, int>>& info) {
  return std::string(e2e::family_name(std::get<0>(info.param))) +
         std::to_string(std::get<1>(info.param));
}

// Entries given to nine and more digits, as a transistor model has them,
// reach expcalc whole: the determinant agrees with a numeric one to the
// digits expcalc prints, not only to the six that "%Lg" would keep.
TEST(LongValues, EveryDigitReachesTheEvaluator) {
  const char* const values[3][3] = {
      {"0.000454545454", "1.23456789", nullptr},
      {"2.71828182846", "0.000333333333", "9.87654321e-05"},
      {nullptr, "3.14159265359", "1234567.891"},
  };
  std::string mat = "long values\n";
  e2e::Matrix a(3, std::vector<long double>(3, 0));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!values[i][j]) continue;
      a[i][j] = std::strtold(values[i][j], nullptr);
      mat += "a" + std::to_string(i + 1) + std::to_string(j + 1) + " " + std::to_string(i + 1) +
             " " + std::to_string(j + 1) + " " + values[i][j] + "\n";
    }
  }
  mat += ".d\n";
  e2e::ScratchDir dir;
  e2e::write_file(dir.work() / "case.mat", mat);
  e2e::write_file(dir.work() / "setup.sym", kSplitSettings[0].text);
  e2e::write_file(dir.work() / "setup.cal", "16\n0\n1\n");
  ASSERT_EQ(e2e::run_program(SYMEXP_BIN, dir, "case.mat\n").status, 0);
  ASSERT_EQ(e2e::run_program(EXPCALC_BIN, dir, "case.out\n").status, 0);
  long double det = 0;
  ASSERT_TRUE(parse_value(printed_values(e2e::read_file(dir.work() / "case.clc"))["det"], &det));
  const long double want = e2e::lu_determinant(a);
  EXPECT_LE(std::fabs(det - want), 1e-15L * std::fabs(want))
      << show(det) << " against " << show(want);
}

// Values of every length that symexp's value lines can have (up to 21
// significant digits, negative, tiny, huge, and in fixed notation) read
// back in expcalc as the very value of the matrix file: each difference
// between a value line and the value as written there is exactly 0.
TEST(LongValues, ValueLinesReadBackExactly) {
  const char* const values[] = {
      "0.000212765957446808512",
      "-0.0000123456789012345678901",
      "2.12765957446808510638e-04",
      "-1.23456789012345678901e-4000",
      "9.87654321098765432109e+4000",
      "123456789012345678901",
      "3.14159265358979323846",
      "-0.333333333333333333333",
      "1e-4940",
      "7.5e-09",
  };
  std::string mat = "long values\n";
  int k = 0;
  for (const char* v : values) {
    ++k;
    mat += "a" + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k) + " " + v +
           "\n";
  }
  e2e::ScratchDir dir;
  e2e::write_file(dir.work() / "case.mat", mat);
  e2e::write_file(dir.work() / "setup.sym", kSplitSettings[0].text);
  e2e::write_file(dir.work() / "setup.cal", "16\n0\n0\n[list]\nd1,d2,d3,d4,d5,d6,d7,d8,d9,d10;\n");
  ASSERT_EQ(e2e::run_program(SYMEXP_BIN, dir, "case.mat\n").status, 0);
  std::string out = e2e::read_file(dir.work() / "case.out");
  for (k = 1; k <= 10; ++k) {
    const std::string n = std::to_string(k);
    out += "d" + n + "=a" + n + "-(" + values[k - 1] + ");\r\n";
  }
  e2e::write_file(dir.work() / "case.out", out);
  const e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir, "case.out\n");
  ASSERT_EQ(calc.status, 0) << calc.console;
  std::map<std::string, std::string> printed =
      printed_values(e2e::read_file(dir.work() / "case.clc"));
  for (k = 1; k <= 10; ++k) {
    long double d = 1;
    const std::string n = "d" + std::to_string(k);
    ASSERT_TRUE(parse_value(printed[n], &d)) << n << " of " << values[k - 1];
    EXPECT_EQ(d, 0.0L) << values[k - 1] << ": " << printed[n];
  }
}

INSTANTIATE_TEST_SUITE_P(Families, RandomSystems,
                         testing::Combine(testing::Values(Family::kSparse, Family::kBlocks,
                                                          Family::kGrid, Family::kLadder),
                                          testing::Range(0, kShards)),
                         shard_name);

}  // namespace
