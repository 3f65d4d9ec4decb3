// An MPFR number rounded to extended precision (the x87 format of long
// double, 64 bits of mantissa), as mpfr_get_ld(x, MPFR_RNDN) rounds it, with
// a direct path for the numbers of the usual range. The evaluation in more
// bits (precise.cc) takes the magnitudes of its bounds this way at every
// operation, where MPFR's general conversion cost about half of the time.
#pragma once

#include <mpfr.h>

namespace calc {

// The long double nearest to x, ties to even: the very bits of
// mpfr_get_ld(x, MPFR_RNDN) for every x. Infinities, NaN and values outside
// the normal range of the format (or near its ends) take MPFR's own
// conversion.
long double extended_of(mpfr_srcptr x);

}  // namespace calc
