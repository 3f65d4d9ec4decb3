// Separation of a table at one to five nodes into two parts whose
// determinants combine into the table's determinant.
#pragma once

#include <cstdint>

#include "symexp/graph/element.h"

namespace sym {

// Each sets stop to 1 when it found a separation, printed its progress mark
// and wrote the complete expansion of the table (consuming the table's
// elements); otherwise stop is 0 and the table is unchanged.
void bisec1(Table& t, std::int16_t& stop);
void bisec2(Table& t, std::int16_t& stop, float tolerance);
void bisec3(Table& t, std::int16_t& stop, float tolerance);
void bisec4(Table& t, std::int16_t& stop, float tolerance);
void bisec5(Table& t, std::int16_t& stop, float tolerance);

}  // namespace sym
