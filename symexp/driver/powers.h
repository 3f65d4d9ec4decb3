// symexp --powers: the determinant and every numerator as polynomials in s.
// A stage after the expansion: the sections it wrote are read back as a
// graph of sums and products (formula.h), every name takes the power of s
// of its element, and every node of the graph its polynomial, a list of
// coefficient expressions (a sum coefficient by coefficient, a product by
// convolution, a sign by negation). No subtraction is added: a
// cancellation-free sum of products stays so in every coefficient.
//
// What it writes, after the value lines and the value line `s=1;`: one
// statement per non-zero coefficient, `d<p>` for the determinant's
// coefficient of s^p and `dm<p>` for that of s^-p, `n<k>p<p>` and
// `n<k>m<p>` for the numerator of the k-th unknown (counted from 1, in file
// order); before them, as `c<k>`, each coefficient of an inner node that
// they use more than once (unless writing it in place is shorter); then the
// sections `det= ...;` and `x...= (...)/det;` as Horner forms in s of those
// statements. With s = 1 every value is that of the plain result, where a
// capacitor stands for its value at s = 1.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "symexp/driver/formula.h"
#include "symexp/driver/matrix_reader.h"
#include "symexp/expansion/output_stream.h"

namespace sym {

// The shortcuts of the stage, each of which can be switched off: equal
// coefficient expressions merged into one node, and a coefficient used
// more than once written as a statement only when that is shorter than
// writing it at each use (off: always).
struct PowerSettings {
  bool merge_equal = true;
  bool inline_short = true;
};

// The power of s of every element name of the master table, and 0 for
// every right-hand side's name. A name given to elements of different
// powers throws platform::Fatal (status 1), with a message that names the
// file.
using NamePowers = std::unordered_map<std::string, int>;
NamePowers name_powers(const MatrixDescription& m, const std::string& file_name);

// Writes the statements and sections of f through out, the result file's
// stream, and returns the number of statements written. A name of f that
// `powers` does not hold (a name of the matrix file that the result file
// cannot show as one) throws platform::Fatal (status 1).
std::size_t write_powers(const Formula& f, const NamePowers& powers, OutputStream& out,
                         const PowerSettings& settings = PowerSettings{});

// The value line that defines s, written after the other value lines.
constexpr const char* kPowerValueLine = "s=1;\r\n";

}  // namespace sym
