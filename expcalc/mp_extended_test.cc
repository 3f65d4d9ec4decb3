#include "expcalc/mp_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <random>

namespace calc {
namespace {

bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Random significands at many precisions, among them the ties and the runs
// of ones that round into the next power of two, and exponents across the
// whole range, both ends included: the bits of MPFR's own conversion.
TEST(MpExtended, AsMpfrRoundsToNearest) {
  std::mt19937_64 rng(19);
  const mpfr_prec_t precisions[] = {2, 53, 63, 64, 65, 100, 127, 128, 129, 192, 256, 640, 4096};
  const long exponents[] = {0,      1,      -1,     63,     -64,    1000,   -1000,
                            16380,  -16380, 16383,  16384,  16385,  -16381, -16382,
                            -16383, -16444, -16445, -16446, -17000, 20000};
  mpfr_t x;
  mpfr_init2(x, 4096);
  int checked = 0;
  for (mpfr_prec_t prec : precisions) {
    mpfr_set_prec(x, prec);
    for (int shape = 0; shape < 6; ++shape) {
      for (int trial = 0; trial < 200; ++trial) {
        // The bits of the significand, from the leading one down.
        mpfr_set_ui(x, 1, MPFR_RNDN);
        for (mpfr_prec_t bit = 1; bit < prec; ++bit) {
          bool one = false;
          switch (shape) {
            case 0:  // random
              one = rng() & 1;
              break;
            case 1:  // a tie: the bit after the 64th set, nothing below
              one = bit == 64 || (bit < 64 && (rng() & 1));
              break;
            case 2:  // a tie with something far below
              one = bit == 64 || bit == prec - 1 || (bit < 64 && (rng() & 1));
              break;
            case 3:  // all ones: rounds up into the next power of two
              one = true;
              break;
            case 4:  // just below a tie
              one = bit > 64;
              break;
            default:  // only the top limb
              one = bit < 64 && (rng() & 1);
          }
          mpfr_mul_2ui(x, x, 1, MPFR_RNDN);
          if (one) mpfr_add_ui(x, x, 1, MPFR_RNDN);
        }
        long e = exponents[rng() % (sizeof exponents / sizeof exponents[0])];
        mpfr_set_exp(x, e);
        if (rng() & 1) mpfr_neg(x, x, MPFR_RNDN);
        ASSERT_TRUE(same_bits(extended_of(x), mpfr_get_ld(x, MPFR_RNDN)))
            << "precision " << prec << " shape " << shape << " exponent " << e;
        ++checked;
      }
    }
  }
  for (double special : {0.0, -0.0, HUGE_VAL, -HUGE_VAL, static_cast<double>(NAN)}) {
    mpfr_set_d(x, special, MPFR_RNDN);
    EXPECT_TRUE(same_bits(extended_of(x), mpfr_get_ld(x, MPFR_RNDN))) << special;
  }
  mpfr_clear(x);
  EXPECT_EQ(checked, 13 * 6 * 200);
}

}  // namespace
}  // namespace calc
