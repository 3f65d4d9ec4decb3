// The legend: a tab-separated table, one line per matrix entry (in the
// edge form, per element line) and one per unknown, after a heading line.
//
// The entry form's heading is
//   name  element  kind  value  row  column
// An entry's line gives its name in the matrix file (aR1m), the element's
// full name (X1.Rpi), its kind (conductance, capacitance, inductance,
// transconductance, gain, unit, source), the element's value with the
// entry's sign (R, C, L, gm, gain or transresistance, 1, source value; the
// entry at s is 1/value, s*value, 1/(s*value) for the first three kinds and
// value for the others), and its row and column (- for a source entry).
// An unknown's line gives its name (xout), what it is (v(out), i(V1)), the
// kind `unknown`, -, - and its column.
//
// The edge form's heading is
//   name  element  kind  value  power  row  column
// An element's line gives its name in the result file (aR1; bI1 for a
// source, oO1 for a nullor, which has no value line), the element's full
// name, its kind (as above, and nullor), the value of its line (1/R, C, 1/L,
// gm, gain or transresistance, 1, the source's value; - for a nullor) and
// its power of s (- for a nullor): its value at s is value * s^power. Row
// and column are the element's edges as "i j", node numbers with 0 the
// datum; a source has a row "i j" (c line) or "i" (b line) and the column
// -. An unknown's line gives its name, what it is, the kind `unknown`, -,
// -, - and its column.
#pragma once

#include <string>

#include "cir2mat/circuit.h"
#include "cir2mat/matrix_system.h"

namespace cir {

std::string legend_text(const Circuit& circuit, const MatrixSystem& system);

}  // namespace cir
