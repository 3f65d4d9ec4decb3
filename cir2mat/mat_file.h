// The matrix file for symexp: the title, a comment block that says which
// row is which and which entries (or, in the edge form, which lines) each
// element wrote, the entries or edge lines, the unknowns and the end line. Every line stays within
// what symexp reads: at most 1000 lines after the title (the comment block is shortened to fit),
// comment lines of at most 79 characters, titles of at most 97.
#pragma once

#include <string>

#include "cir2mat/circuit.h"
#include "cir2mat/matrix_system.h"

namespace cir {

constexpr std::size_t kMaxTitle = 97;
constexpr std::size_t kMaxComment = 79;
constexpr std::size_t kMaxLines = 1000;  // after the title

// source and legend are the file names the comment block mentions. Lines
// end in LF (symexp takes LF and CR LF alike).
std::string mat_text(const Circuit& circuit, const MatrixSystem& system, const std::string& source,
                     const std::string& legend);

}  // namespace cir
