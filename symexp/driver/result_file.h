// The expression sections of the result file: the determinant and one
// numerator per unknown by Cramer's rule.
#pragma once

#include <functional>

#include "symexp/driver/matrix_reader.h"
#include "symexp/expansion/expand.h"

namespace sym {

// Writes the determinant section (when the description asks for it or for
// any unknown) and the numerator sections through the expansion's stream,
// reporting each expression's start on the stream's console sink.
// after_each, when given, runs after every section (the driver checks the
// writes there).
void write_sections(const MatrixDescription& m, Expansion& x,
                    const std::function<void()>& after_each = {});

// The working table of the determinant: the master table without the
// elements that add nothing (a loop in either graph), forced ones excepted.
Table determinant_table(const MatrixDescription& m);

// The working table of the numerator of unknown u, the determinant of the
// matrix with u's column replaced by the right-hand side: u's column merged
// into the datum in the column graph, the elements that add nothing then
// left out (an ideal entry of the column too, while a nullor stays as a
// forced loop), and one element per right-hand-side entry with column edge
// (u's column, datum). For entries it is the master table without u's
// column, with the right-hand side in its place.
Table numerator_table(const MatrixDescription& m, const UnknownEntry& u);

}  // namespace sym
