// The values of a normal run: every operation of the reader is carried out
// at once on complex numbers, and every definition goes into the identifier
// table r.table. The reader is written over a kind of values (this one, or
// the recording of a sweep, recorder.h), so that both read the same text in
// the same way and perform the same operations in the same order.
//
// A kind of values is a type with static functions that take the reader:
// the type Value; zero(); operand(r, token, v), the value of a token as
// `operand` gives it; add, sub, mul and div (r, acc, t), which combine the
// accumulated value acc with the value t of its right operand into acc;
// negate(r, acc); grow(r), called before each definition; define(r, name, v).
#pragma once

#include <string_view>

#include "expcalc/complex.h"
#include "expcalc/ident_table.h"
#include "expcalc/operand.h"
#include "expcalc/reader.h"

namespace calc {

struct TableValues {
  using Value = Complex;

  static Complex zero() { return calc::zero(); }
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

}  // namespace calc
