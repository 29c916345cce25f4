// The table of test problems shared by the engine tests, the comparison and the benchmark.
#ifndef MUSR_MINUIT_TESTS_PROBLEMS_H
#define MUSR_MINUIT_TESTS_PROBLEMS_H

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace mntest {

struct Problem {
  std::string name;
  std::vector<double> start, step, lower, upper;  // lower = upper = 0: no limits
  std::function<double(const double*)> f;
  std::vector<double> xmin;  // known minimum (empty: not checked)
  double fmin;
  double xtol;              // tolerance on the minimum, absolute
  std::vector<double> cov;  // known covariance at the minimum (n x n, row-major), or empty
  double covtol;            // relative
  bool smooth_errors;       // errors well defined (not a singular Hessian)
  bool simplex_ok = true;   // Nelder-Mead can be expected to get there
  double ftol = 1e-4;       // tolerance on the function value at the minimum
  double maxcalls = 0;      // call limit of the minimising commands (0: default)
  std::vector<int> strategies = {0, 1, 2};
};

inline double rosenbrock(const double* x) {
  const double a = x[1] - x[0] * x[0], b = 1 - x[0];
  return 100 * a * a + b * b;
}

inline double wood(const double* x) {
  const double a = x[1] - x[0] * x[0], b = 1 - x[0], c = x[3] - x[2] * x[2], d = 1 - x[2];
  return 100 * a * a + b * b + 90 * c * c + d * d +
         10.1 * ((x[1] - 1) * (x[1] - 1) + (x[3] - 1) * (x[3] - 1)) +
         19.8 * (x[1] - 1) * (x[3] - 1);
}

inline double powell(const double* x) {
  const double a = x[0] + 10 * x[1], b = x[2] - x[3], c = x[1] - 2 * x[2], d = x[0] - x[3];
  return a * a + 5 * b * b + c * c * c * c + 10 * d * d * d * d;
}

inline double helical(const double* x) {
  const double th = std::atan2(x[1], x[0]) / (2 * M_PI);
  const double r = std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1;
  const double z = x[2] - 10 * th;
  return 100 * (z * z + r * r) + x[2] * x[2];
}

inline double goldstein_price(const double* p) {
  const double x = p[0], y = p[1];
  const double a =
      1 + (x + y + 1) * (x + y + 1) * (19 - 14 * x + 3 * x * x - 14 * y + 6 * x * y + 3 * y * y);
  const double b = 30 + (2 * x - 3 * y) * (2 * x - 3 * y) *
                            (18 - 32 * x + 12 * x * x + 48 * y - 36 * x * y + 27 * y * y);
  return a * b;
}

// Chi-square of a Gaussian with covariance C (n = 4): (x - m)' C^-1 (x - m).
inline const std::vector<double>& quad4_cov() {
  static const std::vector<double> c = {4, 1, 2, 0, 1, 5, 3, 0, 2, 3, 6, 0, 0, 0, 0, 1};
  return c;
}

inline std::vector<double> invert(std::vector<double> a, int n) {
  std::vector<double> inv(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) inv[i * n + i] = 1;
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[piv * n + c])) piv = r;
    for (int k = 0; k < n; ++k) {
      std::swap(a[c * n + k], a[piv * n + k]);
      std::swap(inv[c * n + k], inv[piv * n + k]);
    }
    const double d = a[c * n + c];
    for (int k = 0; k < n; ++k) {
      a[c * n + k] /= d;
      inv[c * n + k] /= d;
    }
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double m = a[r * n + c];
      for (int k = 0; k < n; ++k) {
        a[r * n + k] -= m * a[c * n + k];
        inv[r * n + k] -= m * inv[c * n + k];
      }
    }
  }
  return inv;
}

inline Problem quadratic_problem(const std::string& name, const std::vector<double>& cov,
                                 const std::vector<double>& mean,
                                 const std::vector<double>& start) {
  const int n = static_cast<int>(mean.size());
  const std::vector<double> w = invert(cov, n);
  Problem p;
  p.name = name;
  p.start = start;
  p.step.assign(n, 0.5);
  p.lower.assign(n, 0);
  p.upper.assign(n, 0);
  p.f = [w, mean, n](const double* x) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      double row = 0;
      for (int j = 0; j < n; ++j) row += w[i * n + j] * (x[j] - mean[j]);
      sum += (x[i] - mean[i]) * row;
    }
    return sum;
  };
  p.xmin = mean;
  p.fmin = 0;
  p.xtol = 0.01;
  p.cov = cov;
  p.covtol = 0.01;
  p.smooth_errors = true;
  return p;
}

// An n-parameter chi-square with a tridiagonal inverse covariance (neighbours coupled).
inline Problem chain_problem(int n) {
  std::vector<double> h(static_cast<size_t>(n) * n, 0.0), mean(n), start(n);
  for (int i = 0; i < n; ++i) {
    h[i * n + i] = 1.0 + 0.5 * (i % 3);
    if (i + 1 < n) h[i * n + i + 1] = h[(i + 1) * n + i] = 0.4;
    mean[i] = 0.1 * (i + 1);
    start[i] = mean[i] + (i % 2 == 0 ? 1.0 : -0.7);
  }
  const std::vector<double> cov = invert(h, n);
  Problem p;
  p.name = "chain" + std::to_string(n);
  p.start = start;
  p.step.assign(n, 0.3);
  p.lower.assign(n, 0);
  p.upper.assign(n, 0);
  p.f = [h, mean, n](const double* x) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      const double di = x[i] - mean[i];
      sum += h[i * n + i] * di * di;
      if (i + 1 < n) sum += 2 * h[i * n + i + 1] * di * (x[i + 1] - mean[i + 1]);
    }
    return sum;
  };
  p.xmin = mean;
  p.fmin = 0;
  p.xtol = 0.01;
  p.cov = cov;
  p.covtol = 0.02;
  p.simplex_ok = false;
  if (n > 40) p.strategies = {1};
  p.smooth_errors = true;
  return p;
}

inline std::vector<Problem> problem_table() {
  std::vector<Problem> t;
  t.push_back(quadratic_problem("quadratic4", quad4_cov(), {1, -2, 0.5, 3}, {0, 0, 0, 0}));
  {
    Problem p;
    p.name = "rosenbrock";
    p.start = {-1.2, 1};
    p.step = {0.1, 0.1};
    p.lower = p.upper = {0, 0};
    p.f = rosenbrock;
    p.simplex_ok = false;
    p.xmin = {1, 1};
    p.fmin = 0;
    p.xtol = 0.02;
    p.cov = {1.0, 2.0, 2.0, 4.01};  // errors 1.0000, 2.0025, correlation 0.99875
    p.covtol = 0.06;
    p.smooth_errors = true;
    t.push_back(p);
  }
  {
    Problem p;
    p.name = "wood";
    p.start = {-3, -1, -3, -1};
    p.step.assign(4, 0.1);
    p.lower = p.upper = std::vector<double>(4, 0.0);
    p.f = wood;
    // Strategies 0 and 2 may stop at the stationary point near (-1, 1, -1, 1), as MINUIT does.
    p.strategies = {1};
    p.maxcalls = 5000;
    p.simplex_ok = false;
    p.xmin = {1, 1, 1, 1};
    p.fmin = 0;
    p.xtol = 0.02;
    p.smooth_errors = true;
    t.push_back(p);
  }
  {
    Problem p;
    p.name = "powell";
    p.start = {3, -1, 0, 1};
    p.step.assign(4, 0.1);
    p.lower = p.upper = std::vector<double>(4, 0.0);
    p.f = powell;
    p.xmin = {0, 0, 0, 0};
    p.fmin = 0;
    p.xtol = 0.2;  // quartic: a flat valley, the minimum is poorly defined
    p.ftol = 1e-3;
    p.smooth_errors = false;
    t.push_back(p);
  }
  {
    Problem p;
    p.name = "helical";
    p.start = {-1, 0, 0};
    p.step.assign(3, 0.1);
    p.lower = p.upper = std::vector<double>(3, 0.0);
    p.f = helical;
    p.simplex_ok = false;  // the start lies on the branch cut of the angle
    p.xmin = {1, 0, 0};
    p.fmin = 0;
    p.xtol = 0.01;
    p.smooth_errors = true;
    t.push_back(p);
  }
  {
    Problem p;
    p.name = "goldstein_price";
    p.start = {0.1, -0.9};
    p.step = {0.1, 0.1};
    p.lower = p.upper = {0, 0};
    p.f = goldstein_price;
    p.xmin = {0, -1};
    p.fmin = 3;
    p.xtol = 2e-3;
    const double e1 = 0.066667, e2 = 0.050918, r = 0.32733;
    p.cov = {e1 * e1, r * e1 * e2, r * e1 * e2, e2 * e2};
    p.covtol = 0.02;
    p.smooth_errors = true;
    t.push_back(p);
  }
  {
    // The unconstrained minimum (3, 1) lies outside the limits of x: x ends at its limit 2.
    Problem p;
    p.name = "bounded";
    p.start = {0, 0};
    p.step = {0.1, 0.1};
    p.lower = {-1, 0};
    p.upper = {2, 0};
    p.f = [](const double* x) { return (x[0] - 3) * (x[0] - 3) + (x[1] - 1) * (x[1] - 1); };
    p.simplex_ok = false;  // the sine transformation flattens F at the limit
    p.xmin = {2, 1};
    p.fmin = 1;
    p.xtol = 2e-3;
    p.smooth_errors = false;
    t.push_back(p);
  }
  {
    // A limited parameter whose minimum is inside: errors through the sine transformation.
    Problem p = quadratic_problem("limited_quadratic", {1.0, 0.3, 0.3, 0.5}, {0.5, 1.0}, {0, 0});
    p.lower = {-4, -2};
    p.upper = {5, 6};
    p.covtol = 0.02;
    t.push_back(p);
  }
  t.push_back(chain_problem(40));
  t.push_back(chain_problem(150));
  return t;
}

}  // namespace mntest

#endif
