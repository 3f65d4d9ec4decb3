// Numeric reference values for the end-to-end tests: determinants of small
// dense matrices in long double, computed independently of the symbolic
// expansion, with the size of the products they sum.
#pragma once

#include <utility>
#include <vector>

namespace e2e {

using Matrix = std::vector<std::vector<long double>>;

struct Determinant {
  long double value = 0;  // the signed sum of the products of the permutations
  long double scale = 0;  // the sum of their absolute values (the permanent of |A|)
  // The larger of the products of the rows' and of the columns' sums of
  // absolute values: it bounds every product of one entry per row (or per
  // column), also those that a factored formula adds and takes away again.
  long double bound = 0;
  double terms = 0;  // the number of permutations through non-zero positions
};

// Expansion over all permutations, shared by row prefixes (a sum over the
// subsets of columns, 2^n * n steps). `present` marks the structural
// non-zeros counted in `terms`; it may be empty, then every non-zero counts.
Determinant expand(const Matrix& a, const std::vector<std::vector<bool>>& present = {});

// Determinant by LU decomposition with partial pivoting.
long double lu_determinant(Matrix a);

// The coefficient of the product t1*t2*...*tk in the determinant of `a` with
// t added at each of the positions (row, column) of `ideals`: the
// determinant with each ideal row replaced by the unit row of its column,
// and zero when two ideals share a row.
Determinant ideal_coefficient(Matrix a, const std::vector<std::pair<int, int>>& ideals);

}  // namespace e2e
