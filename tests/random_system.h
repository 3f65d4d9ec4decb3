// Random sparse linear systems for the end-to-end tests, and the matrix
// description file that states them. The values are short decimals that
// six significant digits carry exactly, so the result file holds them
// without loss; the names are ones the evaluator reads back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/oracle.h"

namespace e2e {

// A coefficient of A (or an ideal entry) at a 0-based row and column.
struct MatrixEntry {
  int row = 0;
  int col = 0;
  bool ideal = false;
  std::string token;       // name as written after the kind letter
  std::string value_text;  // value as written (an ideal's is unused)
  long double value = 0;
};

struct RhsItem {
  int row = 0;
  std::string token;
  std::string value_text;
  long double value = 0;
};

struct LinearSystem {
  int n = 0;
  std::vector<MatrixEntry> entries;  // in the order of the file
  std::vector<RhsItem> rhs;          // in the order of the file
  std::vector<int> unknowns;         // 0-based columns, in request order
  bool det_request = false;
};

enum class Family { kSparse, kBlocks, kGrid, kLadder };
const char* family_name(Family family);

// Draws a system of the family, 1 to 10 unknowns. Every column of A holds an
// entry and the right-hand side is not empty, so that the sizes the
// determinant and the numerators span are those of A; rows may be empty
// (a singular matrix). Systems whose determinant or numerators have more
// than `max_terms` products are drawn again.
LinearSystem make_system(Family family, std::uint64_t seed, double max_terms = 4000);

// The matrix description file of the system, with the freedoms of its
// syntax drawn at random: letter case of the kinds, separators, tokens left
// out where the carried fields supply them, comments, line ends.
std::string mat_text(const LinearSystem& system, std::uint64_t seed);

// A matrix of the system with its ideal positions: the values summed per
// position, or with `shape` a 1 wherever an entry stands.
struct Coefficients {
  Matrix a;
  std::vector<std::pair<int, int>> ideals;
};
Coefficients determinant_matrix(const LinearSystem& system, bool shape = false);
// The numerator of Cramer's rule for column `col`: that column replaced by
// the right-hand side, its ideal entries gone with it.
Coefficients numerator_matrix(const LinearSystem& system, int col, bool shape = false);

// The name under which the unknown of 0-based column `col` is printed.
std::string unknown_name(int col);

}  // namespace e2e
