// The evaluation of one expression of a statement in complex extended
// precision, from the reader's cursor on.
#pragma once

#include "expcalc/complex.h"
#include "expcalc/reader.h"

namespace calc {

// Evaluates from the cursor. context is the operator whose right operand is
// read ('+', '-' or '*'), or ' ' for a statement or a parenthesised group.
// The names are those of r.table.
Complex evaluate(Reader& r, char context);

// The same with values of the given kind, into acc; instantiated for
// TableValues (a normal run) and Recorder (a sweep).
template <class Values>
void evaluate(Reader& r, char context, typename Values::Value& acc);

// A value to hand to evaluate, which sets it to 0 first: 0, or for kinds
// that say so (kMadeByDefault, the values of MPFR, whose default holds no
// limbs) one made by default.
template <class Values>
typename Values::Value blank(const Reader& r) {
  if constexpr (requires { Values::kMadeByDefault; }) {
    return typename Values::Value{};
  } else {
    return Values::zero(r);
  }
}

}  // namespace calc
