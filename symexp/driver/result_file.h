// The expression sections of the result file: the determinant, one
// numerator per unknown by Cramer's rule, and the closing blank lines.
#pragma once

#include <cstdio>
#include <functional>

#include "symexp/driver/matrix_reader.h"

namespace sym {

// Writes the determinant section (when the description asks for it or for
// any unknown) and the numerator sections to outs::out, reporting each
// expression's start on the console. after_each, when given, runs after
// every section (the driver checks the writes there).
void write_sections(const MatrixDescription& m, const std::function<void()>& after_each = {});

// The working table of the numerator of unknown u: the master table without
// u's column, with one element per right-hand-side entry in its place.
Table numerator_table(const MatrixDescription& m, const UnknownEntry& u);

// Appends the blank lines that cover any text left beyond the current
// position of out by rollbacks.
void write_closing_blanks(std::FILE* out);

}  // namespace sym
