// The values of a normal run: every operation of the reader is carried out
// at once on complex numbers, and every definition goes into the identifier
// table r.table. The reader is written over a kind of values (this one, or
// the recording of a sweep, recorder.h), so that both read the same text in
// the same way and perform the same operations in the same order.
//
// A kind of values is a type with static functions that take the reader:
// the type Value; zero(r); operand(r, token, v), the value of a token as
// `operand` gives it; add, sub, mul and div (r, acc, t), which combine the
// accumulated value acc with the value t of its right operand into acc;
// negate(r, acc); grow(r), called before each definition; define(r, name, v).
#pragma once

#include <cstring>
#include <string_view>

#include "expcalc/bounded.h"
#include "expcalc/complex.h"
#include "expcalc/ident_table.h"
#include "expcalc/operand.h"
#include "expcalc/reader.h"

namespace calc {

struct TableValues {
  using Value = Complex;

  static Complex zero(const Reader&) { return calc::zero(); }
  static Operand operand(const Reader& r, std::string_view token, Complex& v) {
    return calc::operand(*r.table, token, v);
  }
  static void add(Reader&, Complex& acc, const Complex& t) { acc = calc::add(acc, t); }
  static void sub(Reader&, Complex& acc, const Complex& t) { acc = calc::sub(acc, t); }
  static void mul(Reader&, Complex& acc, const Complex& t) { acc = calc::mul(acc, t); }
  static void div(Reader&, Complex& acc, const Complex& t) { acc = calc::div(acc, t); }
  static void negate(Reader&, Complex& acc) { acc = calc::negate(acc); }
  static void grow(Reader& r) { tabgrow(*r.table, *r.console); }
  static void define(Reader& r, std::string_view name, const Complex& v) {
    calc::define(*r.table, name, v);
  }
};

// The values of a normal run with their running error bounds (bounded.h):
// the same values, in the same order, and beside each the bound that the
// table keeps with its entry. real_shortcut: the shortcut of mul_by for
// real values, which tests switch off.
template <bool real_shortcut>
struct BoundedValuesOf {
  using Value = Bounded;

  // Zero bytes, as calc::zero() writes them.
  static Bounded zero(const Reader&) {
    Bounded z;
    std::memset(static_cast<void*>(&z), 0, sizeof z);
    return z;
  }
  static Operand operand(const Reader& r, std::string_view token, Bounded& v) {
    // A number is taken as read: exact.
    if (!is_name(token)) {
      v.e = calc::zero();
      return number_operand(token, v.v);
    }
    v = zero(r);
    const Ident* found = find_newest(*r.table, token);
    if (!found) return Operand::kNotDefined;
    v = {found->value, found->bound};
    return Operand::kValue;
  }
  static void add(Reader&, Bounded& acc, const Bounded& t) { add_to(acc, t, kLongDoubleUnit); }
  static void sub(Reader&, Bounded& acc, const Bounded& t) { sub_from(acc, t, kLongDoubleUnit); }
  static void mul(Reader&, Bounded& acc, const Bounded& t) {
    mul_by<real_shortcut>(acc, t, kLongDoubleUnit);
  }
  static void div(Reader&, Bounded& acc, const Bounded& t) { div_by(acc, t, kLongDoubleUnit); }
  static void negate(Reader&, Bounded& acc) {
    acc.v.re = acc.v.re * -1;
    acc.v.im = acc.v.im * -1;
  }
  static void grow(Reader& r) { tabgrow(*r.table, *r.console); }
  static void define(Reader& r, std::string_view name, const Bounded& v) {
    calc::define(*r.table, name, v.v, v.e);
  }
};

using BoundedValues = BoundedValuesOf<true>;

}  // namespace calc
