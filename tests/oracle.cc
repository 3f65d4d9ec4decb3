/*
 * Computes reference determinants in two ways. A sum over column subsets yields the value, scale
 * and term count in one pass and adds the bound afterwards, while an elimination with row swaps
 * yields the value alone. The ideal coefficient rewrites rows in its own copy of the matrix and
 * hands that to the subset sum.
 */
#include "tests/oracle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace e2e {

Determinant expand(const Matrix& a, const std::vector<std::vector<bool>>& present) {
  const int n = static_cast<int>(a.size());
  // The masks are 32 bits wide, so n must stay below 32. With n = 0, full is 0 and the result is
  // the empty product, 1.
  const std::uint32_t full = (std::uint32_t{1} << n) - 1;
  // Entry `mask`: the rows 0 .. popcount(mask)-1 placed on the columns of mask.
  std::vector<Determinant> sum(full + 1);
  sum[0] = {.value = 1, .scale = 1, .bound = 1, .terms = 1};
  // Adding a column makes the mask larger, so in ascending order each sum is complete before it is
  // read.
  for (std::uint32_t mask = 0; mask < full; ++mask) {
    const Determinant& part = sum[mask];
    if (part.terms == 0) continue;
    const int row = std::popcount(mask);
    for (int col = 0; col < n; ++col) {
      const std::uint32_t bit = std::uint32_t{1} << col;
      if (mask & bit) continue;
      const bool nonzero = present.empty() ? a[row][col] != 0 : bool(present[row][col]);
      if (!nonzero) continue;
      // Rows placed before on higher columns form inversions with this one.
      const bool odd = std::popcount(mask >> (col + 1)) % 2 != 0;
      // With columns 1 and 2 taken (mask 0b110), column 0 sees 0b11: two inversions, so the sign
      // stays.
      const long double v = a[row][col];
      Determinant& next = sum[mask | bit];
      next.value += (odd ? -v : v) * part.value;
      next.scale += std::fabs(v) * part.scale;
      next.terms += part.terms;
    }
  }
  Determinant result = sum[full];
  long double rows = 1, cols = 1;
  for (int i = 0; i < n; ++i) {
    long double row = 0, col = 0;
    for (int j = 0; j < n; ++j) {
      row += std::fabs(a[i][j]);
      col += std::fabs(a[j][i]);
    }
    rows *= row;
    cols *= col;
  }
  result.bound = std::max(rows, cols);
  return result;
}

long double lu_determinant(Matrix a) {
  const int n = static_cast<int>(a.size());
  long double det = 1;
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    // The largest candidate is zero, so the column has no pivot and the matrix is singular.
    if (a[pivot][k] == 0) return 0;
    if (pivot != k) {
      std::swap(a[pivot], a[k]);
      det = -det;
    }
    det *= a[k][k];
    for (int i = k + 1; i < n; ++i) {
      const long double f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
    }
  }
  return det;
}

Determinant ideal_coefficient(Matrix a, const std::vector<std::pair<int, int>>& ideals) {
  const int n = static_cast<int>(a.size());
  std::vector<bool> replaced(n, false);
  for (auto [row, col] : ideals) {
    if (replaced[row]) return {};
    replaced[row] = true;
    // Two ideals in one column need no check: their rows become equal unit rows, through which no
    // permutation passes.
    for (int j = 0; j < n; ++j) a[row][j] = j == col ? 1 : 0;
  }
  return expand(a);
}

}  // namespace e2e
