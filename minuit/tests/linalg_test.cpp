// The engine's symmetric eigenvalues against matrices whose spectrum is known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "mnengine.h"

namespace {

using Matrix = std::vector<double>;

// The largest difference between two spectra of the same length.
double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

TEST(SymmetricEigenvalues, TridiagonalToeplitzOfOneHundredFifty) {
  // 2 on the diagonal, -1 beside it: 2 - 2 cos(k pi / (n + 1)), k = 1..n, ascending.
  const int n = 150;
  Matrix a(n * n, 0.0);
  std::vector<double> expected(n);
  for (int i = 0; i < n; ++i) {
    a[i * n + i] = 2;
    if (i + 1 < n) a[i * n + i + 1] = a[(i + 1) * n + i] = -1;
    expected[i] = 2 - 2 * std::cos((i + 1) * M_PI / (n + 1));
  }
  EXPECT_LT(largest_difference(mn::symmetric_eigenvalues(a, n), expected), 1e-13);
}

TEST(SymmetricEigenvalues, DenseReflectedDiagonal) {
  // (I - 2 v v' / v'v) D (I - 2 v v' / v'v): every element non-zero, eigenvalues those of D,
  // among them a negative one, a double one and one near zero.
  const int n = 60;
  std::vector<double> v(n), expected(n);
  double vv = 0;
  for (int i = 0; i < n; ++i) {
    v[i] = 1.0 + 0.37 * i - 0.011 * i * i;
    vv += v[i] * v[i];
    expected[i] = i == 0 ? -2.5 : i == 1 ? 1e-9 : 0.25 * (i / 2);
  }
  Matrix q(n * n), a(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) q[i * n + j] = (i == j ? 1.0 : 0.0) - 2 * v[i] * v[j] / vv;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) a[i * n + j] += q[i * n + k] * expected[k] * q[j * n + k];
  std::sort(expected.begin(), expected.end());
  EXPECT_LT(largest_difference(mn::symmetric_eigenvalues(a, n), expected), 1e-13);
}

TEST(SymmetricEigenvalues, SmallAndDecoupledMatrices) {
  struct Case {
    int n;
    Matrix a;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {1, {4}, {4}},
      {2, {2, 1, 1, 2}, {1, 3}},
      {2, {1, 1, 1, 1}, {0, 2}},
      // A last row without coupling to the others: nothing to reflect there.
      {3, {2, 1, 0, 1, 2, 0, 0, 0, 5}, {1, 3, 5}},
      {3, {5, 0, 0, 0, 2, 1, 0, 1, 2}, {1, 3, 5}},
      {4, {1, 0.5, 0, 0, 0.5, 1, 0, 0, 0, 0, 3, -1, 0, 0, -1, 3}, {0.5, 1.5, 2, 4}},
  };
  for (const Case& c : cases)
    EXPECT_LT(largest_difference(mn::symmetric_eigenvalues(c.a, c.n), c.expected), 1e-15)
        << "n = " << c.n;
}

TEST(SymmetricEigenvalues, LargeBlockDiagonal) {
  // Ten blocks {{2, 1}, {1, 2}}: every other row has nothing to reflect.
  const int n = 20;
  Matrix a(n * n, 0.0);
  for (int b = 0; b < n; b += 2) {
    a[b * n + b] = a[(b + 1) * n + b + 1] = 2;
    a[b * n + b + 1] = a[(b + 1) * n + b] = 1;
  }
  std::vector<double> expected(n, 3.0);
  std::fill(expected.begin(), expected.begin() + n / 2, 1.0);
  EXPECT_LT(largest_difference(mn::symmetric_eigenvalues(a, n), expected), 1e-14);
}

TEST(SymmetricEigenvalues, DiagonalOrNotFiniteGivesTheSortedDiagonal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(mn::symmetric_eigenvalues({3, 0, 0, 0, -1, 0, 0, 0, 2}, 3),
            (std::vector<double>{-1, 2, 3}));
  // Couplings below 1e-15 of the diagonal count as none: the diagonal exactly.
  EXPECT_EQ(mn::symmetric_eigenvalues({3, 1e-16, 1e-16, 1}, 2), (std::vector<double>{1, 3}));
  EXPECT_EQ(mn::symmetric_eigenvalues({3, nan, nan, 1}, 2), (std::vector<double>{1, 3}));
  EXPECT_EQ(mn::symmetric_eigenvalues({3, inf, inf, 1}, 2), (std::vector<double>{1, 3}));
  const int n = 30;
  Matrix a(n * n, nan);
  std::vector<double> diagonal(n);
  for (int i = 0; i < n; ++i) a[i * n + i] = diagonal[i] = n - i;
  std::sort(diagonal.begin(), diagonal.end());
  EXPECT_EQ(mn::symmetric_eigenvalues(a, n), diagonal);
}

}  // namespace
