// The legend: a tab-separated table, one line per matrix entry and one per
// unknown, after a heading line
//   name  element  kind  value  row  column
// An entry's line gives its name in the matrix file (aR1m), the element's
// full name (X1.Rpi), its kind (conductance, capacitance, inductance,
// transconductance, gain, unit, source), the element's value with the
// entry's sign (R, C, L, gm, gain or transresistance, 1, source value; the
// entry at s is 1/value, s*value, 1/(s*value) for the first three kinds and
// value for the others), and its row and column (- for a source entry).
// An unknown's line gives its name (xout), what it is (v(out), i(V1)), the
// kind `unknown`, -, - and its column.
#pragma once

#include <string>

#include "cir2mat/circuit.h"
#include "cir2mat/matrix_system.h"

namespace cir {

std::string legend_text(const Circuit& circuit, const MatrixSystem& system);

}  // namespace cir
