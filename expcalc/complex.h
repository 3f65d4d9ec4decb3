// Complex values of the evaluator: two extended-precision reals and the
// arithmetic on them, written out part by part so that every product and
// quotient rounds the same way on every run.
#pragma once

#include <cstring>

namespace calc {

struct Complex {
  long double re = 0;
  long double im = 0;
};

// 0 + j0, written as plain zero bytes (which are that value): a value that
// the x87 unit has stored is slow to read back, and the evaluator starts
// every level and every operand with a zero.
inline Complex zero() {
  Complex z;
  std::memset(static_cast<void*>(&z), 0, sizeof z);
  return z;
}

inline Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

inline Complex sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }

inline Complex mul(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + b.im * a.re};
}

// No test of the divisor: a zero divisor gives infinite or undefined parts,
// which the printing shows as such.
inline Complex div(Complex a, Complex b) {
  long double d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - b.im * a.re) / d};
}

// Multiplies both parts by -1, so that a zero part turns into -0 exactly as
// a product with -1 would leave it.
inline Complex negate(Complex a) { return {a.re * -1, a.im * -1}; }

}  // namespace calc
