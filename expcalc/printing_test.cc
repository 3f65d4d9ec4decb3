/*
 * Checks the printed text of single values and the choice of entries that the settings ask for.
 * Values go straight to value_text() and are compared with literal strings, or for random values
 * read back as numbers. The choice of entries goes through print(), which fills a table, runs
 * results() on a settings text held in memory and hands back what reached the console and the
 * file. The two are compared separately, since their line ends differ and messages go to one of
 * them only.
 */
#include "expcalc/printing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

namespace calc {
namespace {

TEST(PrintingTest, ValueTexts) {
  const long double inf = std::numeric_limits<long double>::infinity();
  // What a division by zero gives at run time (not folded by the compiler).
  volatile long double zero = 0;
  // Both parts are expected to be NaN with the sign bit set, hence "-nan" in the rows below and
  // the minus before "nanj".
  Complex undefined = div({1, 0}, {zero, zero});
  // Whole strings are compared, so blanks count: one before the value, five after a real value
  // alone, two after the j of a rectangular form.
  struct Case {
    Complex v;
    int precision, notation;
    std::string want;
  } cases[] = {
      {{1, 2}, 5, 2, " 1.00000e+00 + 2.00000e+00j   2.23607e+00 * exp(j* 1.10715e+00)"},
      {{-1, 1}, 5, 1, " 1.41421e+00 * exp(j* 2.35619e+00)"},
      {{1, -1}, 5, 1, " 1.41421e+00 * exp(j* -7.85398e-01)"},
      {{1, -1}, 5, 0, " 1.00000e+00 - 1.00000e+00j  "},
      {{-1, -1}, 5, 1, " 1.41421e+00 * exp(j* -2.35619e+00)"},
      {{5, 0}, 5, 0, " 5.00000e+00     "},
      {{5, 0}, 5, 1, " 5.00000e+00     "},
      {{5, -0.0L}, 5, 2, " 5.00000e+00     "},
      {{-0.0L, 0}, 5, 0, " -0.00000e+00     "},
      // A real part of 0: notation 1 shows the polar form all the same, the
      // others only the rectangular one, unless that cannot show the value.
      {{0, 2}, 5, 2, " 0.00000e+00 + 2.00000e+00j  "},
      {{0, 2}, 5, 1, " 2.00000e+00 * exp(j* 1.57080e+00)"},
      {{0, -2}, 5, 1, " 2.00000e+00 * exp(j* -1.57080e+00)"},
      {{-0.0L, 2}, 5, 1, " 2.00000e+00 * exp(j* 1.57080e+00)"},
      {{0, 2}, 5, 0, " 0.00000e+00 + 2.00000e+00j  "},
      {{0, inf}, 5, 1, " inf * exp(j* 1.57080e+00)"},
      {{0, undefined.im}, 5, 2, " -nan * exp(j* -nan)"},
      {{1, 0}, 0, 0, " 1e+00     "},
      {{1e-300L, 0}, 16, 0, " 1.0000000000000000e-300     "},
      {{2e4000L, 0}, 3, 0, " 2.000e+4000     "},
      {{inf, 0}, 5, 2, " inf     "},
      {{1, -inf}, 5, 0, " 1.00000e+00 - infj  "},
      {undefined, 5, 2, " -nan * exp(j* -nan)"},
      {undefined, 5, 1, " -nan * exp(j* -nan)"},
      {undefined, 5, 0, " -nan - nanj  "},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(value_text(k.v, k.precision, k.notation), k.want)
        << static_cast<double>(k.v.re) << " " << static_cast<double>(k.v.im);
  }
}

// The polar form read back agrees with the magnitude and angle of the C++
// library in all four quadrants.
TEST(PrintingTest, PolarFormMatchesLibraryAngle) {
  // The fixed seed repeats the same values on every run with the same library, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> part(-50, 50);
  for (int i = 0; i < 300; ++i) {
    // Braces evaluate from left to right, so the real part is drawn first.
    Complex v{part(rng), part(rng)};
    std::string text = value_text(v, 9, 1);
    double magnitude = 0, phase = 0;
    // A count of 2 means both numbers were read; a value printed as a real number alone would give
    // 1.
    ASSERT_EQ(std::sscanf(text.c_str(), " %lf * exp(j* %lf)", &magnitude, &phase), 2) << text;
    std::complex<double> z(static_cast<double>(v.re), static_cast<double>(v.im));
    // Nine digits after the point round the magnitude by at most 5e-10 of itself, so the tolerance
    // scales with it. The angle stays below 10, which makes its rounding error at most 5e-10
    // outright.
    EXPECT_NEAR(magnitude, std::abs(z), 1e-8 * std::abs(z)) << text;
    EXPECT_NEAR(phase, std::arg(z), 1e-8) << text;
  }
}

struct Printed {
  std::string console, file;
};

Printed print(const std::string& setup_text,
              const std::vector<std::pair<std::string, long double>>& defs) {
  IdentTable table;
  std::ostringstream console, file;
  // A fixed answer of 2^30 bytes keeps the free memory of the machine out of the test.
  table.free_memory = [] { return std::uint64_t{1} << 30; };
  // The table gets the same console stream that is compared later, so anything printed while it
  // grows would fail the test.
  tabgrow(table, console);
  // With an imaginary part of 0 each entry prints as a real value alone.
  for (const auto& d : defs) define(table, d.first, {d.second, 0});
  std::istringstream in(setup_text);
  // The input works on the buffer of the string stream, which must therefore outlive results().
  TextInput setup{in.rdbuf()};
  Output out{&console, &file};
  results(setup, table, out);
  return {console.str(), file.str()};
}

// Turns the text expected in the file into the one expected on the console.
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(PrintingTest, ChoosesEntries) {
  std::vector<std::pair<std::string, long double>> defs;
  // The table gets x1 to x10 and then x2 again, so the last three entries are x9, x10 and the x2
  // of 22, and a search for x2 must find 22, not 2.
  for (int i = 1; i <= 10; ++i) defs.push_back({std::string("x").append(std::to_string(i)), i});
  defs.push_back({"x2", 22});
  const std::string x1 = "\r\nx1= 1.00000e+00     ", x9 = "\r\nx9= 9.00000e+00     ",
                    x10 = "\r\nx10= 1.00000e+01     ", x2 = "\r\nx2= 2.20000e+01     ";
  const std::string q_missing = "\n setup.cal: Identifier not found!: q";
  // The setup lines are the precision, the notation and the number of last entries to print. A
  // negative number prints nothing; 0 reads a list of names, and an empty list prints the newest
  // entry.
  struct Case {
    std::string setup, file, console;
  } cases[] = {
      {"5\n0\n3\n", x9 + x10 + x2, without_cr(x9 + x10 + x2)},
      {"5\n0\n-2\n", "", ""},
      // Newest first; a missing name is reported on the console only.
      {"5\n0\n0\nx2,q,x1;\n", x2 + x1, without_cr(x2) + q_missing + without_cr(x1)},
      {"1\n0\n0\n;\n", "\r\nx2= 2.2e+01     ", "\nx2= 2.2e+01     "},
  };
  for (const Case& k : cases) {
    Printed p = print(k.setup, defs);
    EXPECT_EQ(p.file, k.file) << k.setup;
    EXPECT_EQ(p.console, k.console) << k.setup;
  }
  // With fewer definitions than asked for, all of them; with none, nothing.
  Printed three = print("5\n0\n5\n", {{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_EQ(three.file, "\r\na= 1.00000e+00     \r\nb= 2.00000e+00     \r\nc= 3.00000e+00     ");
  EXPECT_EQ(print("5\n0\n5\n", {}).file, "");
  Printed none = print("5\n0\n0\nu,v;\n", {});
  EXPECT_EQ(none.file, "");
  EXPECT_EQ(none.console,
            "\n setup.cal: Identifier not found!: u\n setup.cal: Identifier not found!: v");
}

}  // namespace
}  // namespace calc
