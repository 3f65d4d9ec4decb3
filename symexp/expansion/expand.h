// The recursive expansion: writes the determinant of the matrix that an
// element table represents into the expression output stream.
#pragma once

#include "symexp/graph/element.h"

namespace sym {

// Writes the value of the table as a signed sum of products; a zero value
// writes nothing. Consumes the table's elements: the caller must not use
// them afterwards.
void gggf(Table& t);

}  // namespace sym
