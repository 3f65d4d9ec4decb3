// The reference determinants used by the end-to-end tests, checked against
// an LU decomposition and against inclusion-exclusion over the ideal
// entries, so that a fault in the reference cannot pass for one in symexp.
#include "tests/oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace e2e {
namespace {

Matrix random_matrix(std::mt19937& rng, int n, double density) {
  std::uniform_int_distribution<int> value(-9, 9);
  std::bernoulli_distribution present(density);
  Matrix a(n, std::vector<long double>(n));
  for (auto& row : a)
    for (auto& v : row)
      if (present(rng)) v = value(rng);
  return a;
}

TEST(Oracle, PermutationMatricesGiveTheirSign) {
  struct Case {
    std::vector<int> perm;  // column of each row
    long double det;
  };
  const Case cases[] = {
      {{0}, 1},       {{1, 0}, -1},      {{2, 1, 0}, -1},      {{3, 2, 1, 0}, 1},
      {{1, 2, 0}, 1}, {{1, 0, 3, 2}, 1}, {{4, 0, 1, 2, 3}, 1}, {{1, 2, 3, 0}, -1},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.perm.size());
    Matrix a(n, std::vector<long double>(n));
    for (int i = 0; i < n; ++i) a[i][c.perm[i]] = 1;
    Determinant d = expand(a);
    EXPECT_EQ(d.value, c.det) << "n=" << n;
    EXPECT_EQ(d.scale, 1);
    EXPECT_EQ(d.terms, 1);
  }
}

TEST(Oracle, ExpansionAgreesWithLu) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + round % 10;
    Matrix a = random_matrix(rng, n, 0.2 + 0.1 * (round % 8));
    Determinant d = expand(a);
    EXPECT_NEAR(static_cast<double>(d.value), static_cast<double>(lu_determinant(a)),
                1e-12 * static_cast<double>(d.scale) + 1e-300)
        << "round " << round;
    EXPECT_LE(std::fabs(d.value), d.scale);
    EXPECT_LE(d.scale, d.bound);
  }
}

TEST(Oracle, StructuralCountIgnoresValues) {
  // The all-ones 4x4 pattern has 4! products, whatever the values are.
  Matrix zeros(4, std::vector<long double>(4, 0));
  std::vector<std::vector<bool>> all(4, std::vector<bool>(4, true));
  EXPECT_EQ(expand(zeros, all).terms, 24);
  EXPECT_EQ(expand(zeros, all).value, 0);
  EXPECT_EQ(expand(zeros).terms, 0);
}

// Coefficient of t1*...*tk by inclusion-exclusion: the determinant is of
// degree at most one in every t, so the alternating sum over the subsets
// of ideals set to 1 (the others 0) leaves exactly that coefficient.
long double inclusion_exclusion(const Matrix& a, const std::vector<std::pair<int, int>>& ideals) {
  const std::size_t k = ideals.size();
  long double sum = 0;
  for (unsigned subset = 0; subset < (1u << k); ++subset) {
    Matrix m = a;
    for (std::size_t i = 0; i < k; ++i)
      if (subset & (1u << i)) m[ideals[i].first][ideals[i].second] += 1;
    const bool odd = (k - std::popcount(subset)) % 2 != 0;
    sum += odd ? -expand(m).value : expand(m).value;
  }
  return sum;
}

TEST(Oracle, IdealCoefficientAgreesWithInclusionExclusion) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + round % 7;
    Matrix a = random_matrix(rng, n, 0.6);
    std::uniform_int_distribution<int> index(0, n - 1);
    std::vector<std::pair<int, int>> ideals;
    for (int k = round % 4; k > 0; --k) ideals.emplace_back(index(rng), index(rng));
    Determinant d = ideal_coefficient(a, ideals);
    EXPECT_NEAR(static_cast<double>(d.value), static_cast<double>(inclusion_exclusion(a, ideals)),
                1e-6)
        << "round " << round;
  }
}

}  // namespace
}  // namespace e2e
