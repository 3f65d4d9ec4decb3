// Values with a running bound on their rounding error. Every operation
// computes its value exactly as complex.h does and, beside it, a bound on
// how far each part may be from the value of the same formula in exact
// arithmetic on the numbers of the text as they are read (each the
// extended-precision number nearest to its decimal, exact from then on): the
// bounds of the operands, carried through the operation by the magnitudes it combined,
// plus the rounding of each step, u times the magnitude of its result.
// The bound needs no second pass and no more than a few operations per step.
//
// The bounds are themselves computed in rounded arithmetic, each step adding
// a relative error of a few units; whoever reads a bound multiplies it by
// kBoundSafety, which covers chains of up to 2^40 steps. Underflow to
// subnormal numbers is not covered.
#pragma once

#include <cmath>

#include "expcalc/complex.h"

namespace calc {

// A value and the bounds on the errors of its real and imaginary parts.
struct Bounded {
  Complex v;
  Complex e;
};

// The unit roundoff of the 64-bit mantissa: half its epsilon.
constexpr long double kLongDoubleUnit = 0x1p-64L;
// The factor a bound is taken with before it is read.
constexpr long double kBoundSafety = 1 + 0x1p-20L;

namespace bound_detail {

inline long double mag(long double x) { return std::fabs(x); }

// The error of p = fl(x * y) for inexact x and y: what their errors make of
// the exact product, and the rounding of p.
inline long double product(long double x, long double ex, long double y, long double ey,
                           long double p, long double u) {
  return mag(x) * ey + mag(y) * ex + ex * ey + u * mag(p);
}

}  // namespace bound_detail

inline Bounded add(const Bounded& a, const Bounded& b, long double u) {
  Complex s = calc::add(a.v, b.v);
  return {s, {a.e.re + b.e.re + u * std::fabs(s.re), a.e.im + b.e.im + u * std::fabs(s.im)}};
}

inline Bounded sub(const Bounded& a, const Bounded& b, long double u) {
  Complex s = calc::sub(a.v, b.v);
  return {s, {a.e.re + b.e.re + u * std::fabs(s.re), a.e.im + b.e.im + u * std::fabs(s.im)}};
}

inline Bounded mul(const Bounded& a, const Bounded& b, long double u) {
  using bound_detail::product;
  long double p1 = a.v.re * b.v.re, p2 = a.v.im * b.v.im;
  long double p3 = a.v.im * b.v.re, p4 = b.v.im * a.v.re;
  Complex r{p1 - p2, p3 + p4};
  Complex e{product(a.v.re, a.e.re, b.v.re, b.e.re, p1, u) +
                product(a.v.im, a.e.im, b.v.im, b.e.im, p2, u) + u * std::fabs(r.re),
            product(a.v.im, a.e.im, b.v.re, b.e.re, p3, u) +
                product(b.v.im, b.e.im, a.v.re, a.e.re, p4, u) + u * std::fabs(r.im)};
  return {r, e};
}

namespace bound_detail {

// What a quotient's steps left, in magnitudes: the products n1 to n4 of the
// numerator's parts, its parts n_re = n1 + n2 and n_im = n3 - n4, and the
// divisor's squared magnitude d.
struct QuotientSteps {
  long double n1, n2, n_re, n3, n4, n_im, d;
};

// The bound of q = a / b, computed as complex.h does, for a and b with the
// bounds ea and eb: the rounding of the steps for the operands as they are,
// and what the operands' errors make of the exact quotient,
// (-da + q db) / b, part by part. Infinite when b may be 0.
inline Complex quotient(Complex q, Complex ea, Complex b, Complex eb, const QuotientSteps& s,
                        long double u) {
  long double qr = mag(q.re), qi = mag(q.im);
  // The numerator's parts and d round once each, the quotients once.
  long double local_re = u * ((s.n1 + s.n2 + s.n_re) / s.d + 3 * qr);
  long double local_im = u * ((s.n3 + s.n4 + s.n_im) / s.d + 3 * qi);
  qr += local_re;
  qi += local_im;
  long double wr = ea.re + qr * eb.re + qi * eb.im;
  long double wi = ea.im + qr * eb.im + qi * eb.re;
  // |b| is at least the magnitude of the computed divisor less its error.
  long double room = std::sqrt(s.d) * (1 - 0x1p-60L) - (eb.re + eb.im);
  if (!(room > 0)) return {HUGE_VALL, HUGE_VALL};
  long double br = mag(b.re) + eb.re, bi = mag(b.im) + eb.im;
  long double inv = 1 / (room * room);
  return {(wr * br + wi * bi) * inv + local_re, (wi * br + wr * bi) * inv + local_im};
}

}  // namespace bound_detail

inline Bounded div(const Bounded& a, const Bounded& b, long double u) {
  long double d1 = b.v.re * b.v.re, d2 = b.v.im * b.v.im;
  long double d = d1 + d2;
  long double n1 = a.v.re * b.v.re, n2 = a.v.im * b.v.im;
  long double n3 = a.v.im * b.v.re, n4 = b.v.im * a.v.re;
  long double nre = n1 + n2, nim = n3 - n4;
  Complex r{nre / d, nim / d};
  using std::fabs;
  bound_detail::QuotientSteps steps{fabs(n1), fabs(n2),  fabs(nre), fabs(n3),
                                    fabs(n4), fabs(nim), d};
  return {r, bound_detail::quotient(r, a.e, b.v, b.e, steps, u)};
}

// Exact: the bound stays.
inline Bounded negate(const Bounded& a) { return {calc::negate(a.v), a.e}; }

// The same operations into the accumulated value of the evaluator, acc :=
// acc (op) t, with the same values, written in place so that no value is
// copied as a whole.
inline void add_to(Bounded& acc, const Bounded& t, long double u) {
  acc.v.re = acc.v.re + t.v.re;
  acc.v.im = acc.v.im + t.v.im;
  acc.e.re += t.e.re + u * std::fabs(acc.v.re);
  acc.e.im += t.e.im + u * std::fabs(acc.v.im);
}

inline void sub_from(Bounded& acc, const Bounded& t, long double u) {
  acc.v.re = acc.v.re - t.v.re;
  acc.v.im = acc.v.im - t.v.im;
  acc.e.re += t.e.re + u * std::fabs(acc.v.re);
  acc.e.im += t.e.im + u * std::fabs(acc.v.im);
}

// With real_shortcut, a product of two real values (imaginary parts and
// their bounds 0) leaves out the terms of the bound that are 0 then, and
// counts the rounding of its real part twice: a bound no smaller, and 0 for
// the imaginary part where an infinite bound would have met a 0.
template <bool real_shortcut = true>
inline void mul_by(Bounded& acc, const Bounded& b, long double u) {
  using bound_detail::product;
  const long double ar = acc.v.re, ai = acc.v.im, er = acc.e.re, ei = acc.e.im;
  long double p1 = ar * b.v.re, p2 = ai * b.v.im;
  long double p3 = ai * b.v.re, p4 = b.v.im * ar;
  acc.v.re = p1 - p2;
  acc.v.im = p3 + p4;
  if (real_shortcut && ai == 0 && b.v.im == 0 && ei == 0 && b.e.im == 0) {
    // The real part is p1 itself, rounded once more for nothing: 2u.
    acc.e.re = std::fabs(ar) * b.e.re + (std::fabs(b.v.re) + b.e.re) * er + 2 * u * std::fabs(p1);
    acc.e.im = 0;
    return;
  }
  acc.e.re = product(ar, er, b.v.re, b.e.re, p1, u) + product(ai, ei, b.v.im, b.e.im, p2, u) +
             u * std::fabs(acc.v.re);
  acc.e.im = product(ai, ei, b.v.re, b.e.re, p3, u) + product(b.v.im, b.e.im, ar, er, p4, u) +
             u * std::fabs(acc.v.im);
}

inline void div_by(Bounded& acc, const Bounded& b, long double u) { acc = div(acc, b, u); }

}  // namespace calc
