// The evaluation of one expression of a statement in complex extended
// precision, from the reader's cursor on.
#pragma once

#include "expcalc/complex.h"
#include "expcalc/reader.h"

namespace calc {

// Evaluates from the cursor. context is the operator whose right operand is
// read ('+', '-' or '*'), or ' ' for a statement or a parenthesised group.
Complex evaluate(Reader& r, char context);

}  // namespace calc
