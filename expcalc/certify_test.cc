#include "expcalc/certify.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expcalc/ident_table.h"
#include "expcalc/precise.h"
#include "expcalc/reader.h"

namespace calc {
namespace {

// The oracle: complex numbers of 256 bits, with the operations written out
// here, apart from the evaluator.
constexpr mpfr_prec_t kOracleBits = 256;

struct Big {
  mpfr_t re, im;
  Big() {
    mpfr_init2(re, kOracleBits);
    mpfr_init2(im, kOracleBits);
    mpfr_set_zero(re, 1);
    mpfr_set_zero(im, 1);
  }
  Big(const Big& o) : Big() { *this = o; }
  Big& operator=(const Big& o) {
    mpfr_set(re, o.re, MPFR_RNDN);
    mpfr_set(im, o.im, MPFR_RNDN);
    return *this;
  }
  ~Big() {
    mpfr_clear(re);
    mpfr_clear(im);
  }
};

Big big(long double re, long double im) {
  Big b;
  mpfr_set_ld(b.re, re, MPFR_RNDN);
  mpfr_set_ld(b.im, im, MPFR_RNDN);
  return b;
}

Big combine(char op, const Big& a, const Big& b) {
  Big r, t, d;
  switch (op) {
    case '+':
      mpfr_add(r.re, a.re, b.re, MPFR_RNDN);
      mpfr_add(r.im, a.im, b.im, MPFR_RNDN);
      break;
    case '-':
      mpfr_sub(r.re, a.re, b.re, MPFR_RNDN);
      mpfr_sub(r.im, a.im, b.im, MPFR_RNDN);
      break;
    case '*':
      mpfr_mul(r.re, a.re, b.re, MPFR_RNDN);
      mpfr_mul(t.re, a.im, b.im, MPFR_RNDN);
      mpfr_sub(r.re, r.re, t.re, MPFR_RNDN);
      mpfr_mul(r.im, a.re, b.im, MPFR_RNDN);
      mpfr_mul(t.im, a.im, b.re, MPFR_RNDN);
      mpfr_add(r.im, r.im, t.im, MPFR_RNDN);
      break;
    default:  // '/'
      mpfr_sqr(d.re, b.re, MPFR_RNDN);
      mpfr_sqr(d.im, b.im, MPFR_RNDN);
      mpfr_add(d.re, d.re, d.im, MPFR_RNDN);
      mpfr_mul(r.re, a.re, b.re, MPFR_RNDN);
      mpfr_mul(t.re, a.im, b.im, MPFR_RNDN);
      mpfr_add(r.re, r.re, t.re, MPFR_RNDN);
      mpfr_mul(r.im, a.im, b.re, MPFR_RNDN);
      mpfr_mul(t.im, a.re, b.im, MPFR_RNDN);
      mpfr_sub(r.im, r.im, t.im, MPFR_RNDN);
      mpfr_div(r.re, r.re, d.re, MPFR_RNDN);
      mpfr_div(r.im, r.im, d.re, MPFR_RNDN);
  }
  return r;
}

// A random formula as text, with its value by the oracle. Every operation
// is in parentheses, so that the text means what the tree means.
struct Formula {
  std::string text;
  Big value;
};

class Formulas {
 public:
  explicit Formulas(unsigned seed) : rng_(seed) {}

  // A number with digits that a long double does not hold exactly, real or
  // imaginary, over many orders of magnitude.
  Formula leaf() {
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::uniform_int_distribution<int> exponent(-12, 12);
    char text[64];
    std::snprintf(text, sizeof text, "%.17ge%d", mantissa(rng_), exponent(rng_));
    bool imaginary = rng_() % 4 == 0;
    long double v = std::strtold(text, nullptr);
    return {std::string(text) + (imaginary ? "j" : ""), imaginary ? big(0, v) : big(v, 0)};
  }

  // a (op) b for two random leaves.
  Formula single(char op) { return apply(op, leaf(), leaf()); }

  Formula tree(int depth, bool cancel) {
    if (depth == 0) return leaf();
    unsigned shape = rng_() % 8;
    if (cancel && shape == 0) {
      // (big + small) - big: cancels all but the small part.
      Formula b = tree(depth - 1, cancel), s = tree(depth - 1, cancel);
      std::string scale = "1e" + std::to_string(8 + rng_() % 16);
      Formula lifted = {"((" + b.text + ")*" + scale + ")",
                        combine('*', b.value, big(std::strtold(scale.c_str(), nullptr), 0))};
      Formula sum = apply('+', lifted, s);
      return apply('-', sum, lifted);
    }
    const char ops[] = "+-*/";
    return apply(ops[rng_() % 4], tree(depth - 1, cancel), tree(depth - 1, cancel));
  }

 private:
  Formula apply(char op, const Formula& a, const Formula& b) {
    return {"(" + a.text + ")" + op + "(" + b.text + ")", combine(op, a.value, b.value)};
  }
  std::mt19937 rng_;
};

// |got - exact| for one part, as a long double.
long double error_of(long double got, const mpfr_t exact) {
  mpfr_t d;
  mpfr_init2(d, kOracleBits);
  mpfr_set_ld(d, got, MPFR_RNDN);
  mpfr_sub(d, d, exact, MPFR_RNDN);
  long double e = std::fabs(mpfr_get_ld(d, MPFR_RNDU));
  mpfr_clear(d);
  return e;
}

// The value and bound of every definition of the text, by a normal run's
// reading and by the evaluation again at `bits`.
std::vector<Bounded> extended(const std::string& text, bool shortcut = true) {
  std::stringbuf source(text, std::ios::in);
  IdentTable table;
  std::ostringstream console;
  read_statements(TextInput{&source}, table, console, kSmallStackDepth, 0, shortcut);
  std::vector<Bounded> out;
  for (std::size_t k = 1; k <= table.count; ++k) {
    out.push_back({entry(table, k).value, entry(table, k).bound});
  }
  return out;
}

std::vector<Bounded> precise(const std::string& text, long bits) {
  std::stringbuf source(text, std::ios::in);
  return evaluate_precisely(TextInput{&source}, bits, {}, 0, kSmallStackDepth);
}

// The bound is never exceeded: on random formulas, typical ones and ones
// built to cancel, in extended precision and at 128 bits, each part of the
// value is within its bound (times kBoundSafety) of the oracle's value. On
// the typical ones the bound is also not far above the true error: their
// median ratio stays below kTypicalFactor.
TEST(Certify, TheBoundHoldsAgainstTheOracle) {
  constexpr long double kTypicalFactor = 100;
  Formulas gen(20261230);
  std::vector<long double> ratios;
  int cancelled = 0;
  for (int k = 0; k < 600; ++k) {
    bool cancel = k % 2 == 1;
    Formula f = gen.tree(1 + k % 5, cancel);
    std::string text = "x=" + f.text + ";\n";
    SCOPED_TRACE(text);
    Bounded ld = extended(text).at(0);
    Bounded mp = precise(text, 128).at(0);
    const mpfr_t* exact[2] = {&f.value.re, &f.value.im};
    long double values[2][2] = {{ld.v.re, ld.v.im}, {mp.v.re, mp.v.im}};
    long double bounds[2][2] = {{ld.e.re, ld.e.im}, {mp.e.re, mp.e.im}};
    for (int part = 0; part < 2; ++part) {
      if (!std::isfinite(values[0][part]) || !std::isfinite(bounds[0][part])) continue;
      long double err = error_of(values[0][part], *exact[part]);
      EXPECT_LE(err, bounds[0][part] * kBoundSafety) << "extended, part " << part;
      if (std::isfinite(bounds[1][part])) {
        // The rounding to extended precision is in the bound.
        EXPECT_LE(error_of(values[1][part], *exact[part]), bounds[1][part]) << "128 bits";
      }
      long double size = std::fabs(values[0][part]);
      if (bounds[0][part] > 1e-6L * size) ++cancelled;
      if (!cancel && err > 1e-22L * size && size > 0) ratios.push_back(bounds[0][part] / err);
    }
  }
  // Some cancelling forms did use up most digits of extended precision.
  EXPECT_GT(cancelled, 20);
  ASSERT_GT(ratios.size(), 100u);
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  EXPECT_LT(ratios[ratios.size() / 2], kTypicalFactor);
}

// Single operations, where the bound is tightest: a term left out of any
// operation's bound shows here.
TEST(Certify, TheBoundHoldsForEveryOperationAlone) {
  Formulas gen(7);
  for (char op : std::string("+-*/")) {
    for (int k = 0; k < 3000; ++k) {
      Formula f = gen.single(op);
      std::string text = "x=" + f.text + ";\n";
      Bounded ld = extended(text).at(0);
      ASSERT_LE(error_of(ld.v.re, f.value.re), ld.e.re * kBoundSafety) << text;
      ASSERT_LE(error_of(ld.v.im, f.value.im), ld.e.im * kBoundSafety) << text;
    }
  }
}

bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// With the shortcut for real products the values are those without it, bit
// for bit, and the bounds are no smaller (and larger by at most one more
// rounding of the value), on formulas of mostly real numbers.
TEST(Certify, TheRealShortcutChangesNoBound) {
  Formulas gen(99);
  for (int k = 0; k < 400; ++k) {
    Formula f = gen.tree(1 + k % 6, k % 3 == 0);
    std::string text = "x=" + f.text + ";\ny=x*x*2;\n";
    std::vector<Bounded> on = extended(text), off = extended(text, false);
    ASSERT_EQ(on.size(), off.size());
    for (std::size_t d = 0; d < on.size(); ++d) {
      long double got[] = {on[d].v.re, on[d].v.im, on[d].e.re, on[d].e.im};
      long double want[] = {off[d].v.re, off[d].v.im, off[d].e.re, off[d].e.im};
      for (int i = 0; i < 4; ++i) {
        if (i >= 2 && (std::isinf(want[i]) || std::isnan(want[i]))) continue;
        // The shortcut's bound of a real product may be the larger by the
        // rounding of the bound itself, and by u of the value for its
        // subtraction of a zero.
        if (i >= 2) {
          EXPECT_GE(got[i], want[i] * (1 - 0x1p-60L)) << text;
          EXPECT_LE(got[i], want[i] * (1 + 0x1p-60L) + 2 * kLongDoubleUnit * std::fabs(got[i - 2]))
              << text;
        } else {
          EXPECT_TRUE(same_bits(got[i], want[i])) << text;
        }
      }
    }
  }
}

// Whether printed digits hold: half a unit of the last digit printed, with
// precision digits after the point.
TEST(Certify, DigitsHoldToHalfAUnitOfTheLastDigit) {
  struct Case {
    long double v, bound;
    int precision;
    bool holds;
    int trusted;
  } cases[] = {
      {1.0L, 0, 5, true, 6},
      {1.0L, 4.9e-6L, 5, true, 6},
      {1.0L, 5.1e-6L, 5, false, 5},
      {9.99e2L, 4.9e-4L, 5, true, 6},  // half a unit of 9.99000e+02 is 5e-4
      {9.99e2L, 6e-4L, 5, false, 5},
      {9.99e2L, 6e-3L, 5, false, 4},
      {-2.5e-30L, 1e-36L, 5, true, 6},
      {1.0L, 0.6L, 5, false, 0},
      {0.0L, 1e-300L, 5, false, 0},  // 0 with a bound says nothing of its digits
      {0.0L, 0, 16, true, 17},
      {1.0L, HUGE_VALL, 5, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(c.v)) + " +- " +
                 std::to_string(static_cast<double>(c.bound)));
    EXPECT_EQ(digits_hold(c.v, c.bound, c.precision), c.holds);
    EXPECT_EQ(trusted_digits(c.v, c.bound, c.precision), c.trusted);
  }
}

// The passes: a value that holds is never evaluated again; one that does
// not is taken from more bits until it holds; a part that stays 0 within
// its bound is kept as it was; an undefined value (a divisor that may be
// 0) is kept as extended precision has it; and at the limit the value is
// the most precise one, marked as not holding.
TEST(Certify, EvaluatesAgainOnlyWhereTheDigitsDoNotHold) {
  std::vector<long> asked;
  auto again_with = [&](const std::vector<Bounded>& at_bits) {
    return [&asked, at_bits](long bits) {
      asked.push_back(bits);
      return at_bits;
    };
  };
  const Bounded good{{1, 0}, {1e-19L, 0}};
  const Bounded bad{{0, 0}, {1e-3L, 0}};
  std::vector<Certified> c = certify({good}, 5, again_with({}), kMostPreciseBits);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(c[0].holds);
  EXPECT_EQ(c[0].value.v.re, 1);

  const Bounded fixed{{1, 0}, {1e-40L, 0}};
  c = certify({good, bad}, 5, again_with({good, fixed}), kMostPreciseBits);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_GE(asked[0], 128);
  EXPECT_TRUE(c[1].holds);
  EXPECT_EQ(c[1].value.v.re, 1);

  asked.clear();
  const Bounded zero_again{{0, 0}, {1e-310L, 0}};
  c = certify({bad}, 5, again_with({zero_again}), kMostPreciseBits);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(c[0].holds);

  // Not with a bound that leaves room for a value that matters.
  asked.clear();
  const Bounded zero_loosely{{0, 0}, {1e-60L, 0}};
  c = certify({bad}, 5, again_with({zero_loosely}), kMostPreciseBits);
  EXPECT_FALSE(c[0].holds);
  EXPECT_EQ(asked.back(), kMostPreciseBits);

  asked.clear();
  const Bounded noise{{3e-10L, 0}, {1e-3L, 0}};
  const Bounded undefined{{5, 0}, {HUGE_VALL, 0}};
  c = certify({noise}, 5, again_with({undefined}), kMostPreciseBits);
  EXPECT_TRUE(c[0].holds);
  EXPECT_EQ(c[0].value.v.re, 3e-10L);
  EXPECT_EQ(c[0].bits, kExtendedBits);
  EXPECT_EQ(asked.back(), kMostPreciseBits);

  asked.clear();
  const Bounded still{{2, 0}, {1e-2L, 0}};
  c = certify({noise}, 5, again_with({still}), kMostPreciseBits);
  EXPECT_FALSE(c[0].holds);
  EXPECT_EQ(c[0].value.v.re, 2);
  EXPECT_EQ(c[0].bits, kMostPreciseBits);
  EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
  EXPECT_EQ(uncertified_note("x", c[0], 5),
            "expcalc: x: only 2 of its 6 printed digits can be trusted (error bound 1.00e-02 at "
            "4096 bits)\n");

  asked.clear();
  c = certify({bad}, 5, again_with({still}), kExtendedBits);
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(c[0].holds);
}

}  // namespace
}  // namespace calc
