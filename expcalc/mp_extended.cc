#include "expcalc/mp_extended.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace calc {

static_assert(LDBL_MANT_DIG == 64, "long double is the x87 extended format");
static_assert(sizeof(mp_limb_t) == 8, "limbs of 64 bits");
static_assert(LDBL_MAX_EXP == 16384, "the exponent of the x87 format");

long double extended_of(mpfr_srcptr x) {
  // x = 0.m * 2^e with the leading bit of m set; long double takes the
  // normal e of LDBL_MIN_EXP to LDBL_MAX_EXP, kept clear of both ends so
  // that rounding up cannot leave the range.
  if (mpfr_zero_p(x)) return mpfr_signbit(x) ? -0.0L : 0.0L;
  if (!mpfr_regular_p(x)) return mpfr_get_ld(x, MPFR_RNDN);
  mpfr_exp_t e = mpfr_get_exp(x);
  if (e < LDBL_MIN_EXP + 2 || e > LDBL_MAX_EXP - 2) return mpfr_get_ld(x, MPFR_RNDN);
  const mp_limb_t* limbs = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x));
  const mpfr_prec_t prec = mpfr_get_prec(x);
  // The significand's limbs, the most significant last; bits below the
  // precision are 0.
  std::size_t count = static_cast<std::size_t>((prec + 63) / 64);
  std::uint64_t top = limbs[count - 1];
  bool half = false, below = false;  // the bit after the 64 kept, any later one
  if (count > 1) {
    std::uint64_t next = limbs[count - 2];
    half = (next >> 63) != 0;
    below = (next << 1) != 0;
    for (std::size_t k = 0; !below && k + 2 < count; ++k) below = limbs[k] != 0;
  }
  if (half && (below || (top & 1))) {
    ++top;
    if (top == 0) {  // 0.111...1 rounded up to 1.0
      top = std::uint64_t{1} << 63;
      ++e;
    }
  }
  // The format's fields: the 64 bits of the mantissa with its leading one,
  // then the sign and the exponent of 1.m (e - 1), biased by 16383.
  auto sign_exponent = static_cast<std::uint16_t>((e - 1 + 16383) | (mpfr_signbit(x) ? 0x8000 : 0));
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &top, sizeof top);
  std::memcpy(bytes + sizeof top, &sign_exponent, sizeof sign_exponent);
  long double m;
  std::memcpy(&m, bytes, sizeof m);
  return m;
}

}  // namespace calc
