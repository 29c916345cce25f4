// Symmetric matrix work of the engine: inversion, eigenvalues, forcing positive-definiteness.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

// y[k] += a x[k], k < n. Four at a time with the loads ahead of the stores, which the compiler
// may not reorder itself (x and y might overlap): a third less time for the matrices of 150.
// Each element gets the same operations as in the plain loop.
void add_multiple(double* y, double a, const double* x, int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const double y0 = y[k] + a * x[k], y1 = y[k + 1] + a * x[k + 1];
    const double y2 = y[k + 2] + a * x[k + 2], y3 = y[k + 3] + a * x[k + 3];
    y[k] = y0;
    y[k + 1] = y1;
    y[k + 2] = y2;
    y[k + 3] = y3;
  }
  for (; k < n; ++k) y[k] += a * x[k];
}

// y[k] -= a x[k] + b z[k], k < n, in the same way.
void subtract_two_multiples(double* y, double a, const double* x, double b, const double* z,
                            int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const double y0 = y[k] - (a * x[k] + b * z[k]);
    const double y1 = y[k + 1] - (a * x[k + 1] + b * z[k + 1]);
    const double y2 = y[k + 2] - (a * x[k + 2] + b * z[k + 2]);
    const double y3 = y[k + 3] - (a * x[k + 3] + b * z[k + 3]);
    y[k] = y0;
    y[k + 1] = y1;
    y[k + 2] = y2;
    y[k + 3] = y3;
  }
  for (; k < n; ++k) y[k] -= a * x[k] + b * z[k];
}

}  // namespace

// Gauss-Jordan inversion with pivots on the diagonal, after scaling to unit diagonal; false
// when a diagonal element is not positive or a pivot vanishes.
bool invert_symmetric(std::vector<double>& a, int n) {
  if (n < 1) return false;
  auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(i) * n + j]; };
  std::vector<double> sc(n), q(n), pp(n);
  for (int i = 0; i < n; ++i) {
    if (!(A(i, i) > 0)) return false;
    sc[i] = 1.0 / std::sqrt(A(i, i));
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A(i, j) *= sc[i] * sc[j];
  for (int k = 0; k < n; ++k) {
    if (A(k, k) == 0 || !std::isfinite(A(k, k))) return false;
    q[k] = 1.0 / A(k, k);
    pp[k] = 1.0;
    A(k, k) = 0.0;
    for (int j = 0; j < k; ++j) {
      pp[j] = A(j, k);
      q[j] = A(j, k) * q[k];
      A(j, k) = 0.0;
    }
    for (int j = k + 1; j < n; ++j) {
      pp[j] = A(k, j);
      q[j] = -A(k, j) * q[k];
      A(k, j) = 0.0;
    }
    for (int j = 0; j < n; ++j) add_multiple(&A(j, j), pp[j], &q[j], n - j);
  }
  for (int j = 0; j < n; ++j)
    for (int k = 0; k <= j; ++k) {
      A(k, j) *= sc[k] * sc[j];
      A(j, k) = A(k, j);
    }
  return true;
}

namespace {

// Householder reduction of the symmetric a (destroyed) to tridiagonal form: diagonal d,
// sub-diagonal e (e[i] couples i and i + 1, e[n - 1] = 0). The leading block is kept whole, not
// as one triangle, so that both the product with it and its update run along rows.
void tridiagonalise(std::vector<double>& a, int n, std::vector<double>* d, std::vector<double>* e) {
  auto row = [&](int i) { return &a[static_cast<size_t>(i) * n]; };
  std::vector<double>& dd = *d;
  std::vector<double>& ee = *e;
  std::vector<double> q(n);
  for (int i = n - 1; i > 0; --i) {
    const int l = i - 1;
    double* u = row(i);  // row i, scaled against underflow, becomes the reflector u
    double scale = 0;
    for (int k = 0; k <= l; ++k) scale += std::fabs(u[k]);
    if (l == 0 || scale == 0) {
      ee[i] = u[l];
      continue;
    }
    double h = 0;
    for (int k = 0; k <= l; ++k) {
      u[k] /= scale;
      h += u[k] * u[k];
    }
    const double f = u[l];
    const double g = f >= 0 ? -std::sqrt(h) : std::sqrt(h);
    ee[i] = scale * g;
    h -= f * g;
    u[l] = f - g;
    // q = A u / h, then q -= (u'q / 2h) u; the block becomes A - u q' - q u'.
    std::fill(q.begin(), q.begin() + i, 0.0);
    for (int k = 0; k <= l; ++k) add_multiple(q.data(), u[k], row(k), i);
    double uq = 0;
    for (int j = 0; j <= l; ++j) {
      q[j] /= h;
      uq += q[j] * u[j];
    }
    const double hh = uq / (h + h);
    for (int j = 0; j <= l; ++j) q[j] -= hh * u[j];
    for (int j = 0; j <= l; ++j) subtract_two_multiples(row(j), u[j], q.data(), q[j], u, i);
  }
  for (int i = 0; i < n; ++i) dd[i] = row(i)[i];
  for (int i = 1; i < n; ++i) ee[i - 1] = ee[i];
  ee[n - 1] = 0;
}

// sqrt(f^2 + g^2) without the cost of hypot where the squares can neither overflow nor underflow.
double norm2(double f, double g) {
  const double m = std::max(std::fabs(f), std::fabs(g));
  return m < 1e150 && m > 1e-150 ? std::sqrt(f * f + g * g) : std::hypot(f, g);
}

// Eigenvalues of the symmetric tridiagonal (d, e) into d: QL with implicit Wilkinson shifts.
// At most 30 iterations an eigenvalue, so that no input loops for ever.
void tridiagonal_ql(std::vector<double>& d, std::vector<double>& e, int n) {
  for (int l = 0; l < n; ++l) {
    for (int iter = 0; iter < 30; ++iter) {
      int m = l;
      for (; m < n - 1; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(e[m]) <= std::numeric_limits<double>::epsilon() * dd) break;
      }
      if (m == l) break;
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = norm2(g, 1.0);
      g = d[m] - d[l] + e[l] / (g + (g >= 0 ? r : -r));
      double s = 1, c = 1, p = 0;
      int i = m - 1;
      for (; i >= l; --i) {
        const double f = s * e[i], b = c * e[i];
        r = norm2(f, g);
        e[i + 1] = r;
        if (r == 0) {  // underflow: split the matrix here and start again
          d[i + 1] -= p;
          e[m] = 0;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
      }
      if (r == 0 && i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0;
    }
  }
}

// Diagonal as near as makes no difference (off-diagonal sum of squares within 1e-30 of the
// diagonal's), or sums that are not finite: nothing more to do than take the diagonal.
bool nothing_to_rotate(const std::vector<double>& a, int n) {
  auto A = [&](int i, int j) { return a[static_cast<size_t>(i) * n + j]; };
  double off = 0, diag = 0;
  for (int i = 0; i < n; ++i) {
    diag += A(i, i) * A(i, i);
    for (int j = i + 1; j < n; ++j) off += A(i, j) * A(i, j);
  }
  return !(off > 1e-30 * diag) || !std::isfinite(off);
}

// Cyclic Jacobi rotations into a's diagonal; a bounded number of sweeps, so that no input loops
// for ever.
void jacobi_rotations(std::vector<double>& a, int n) {
  auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(i) * n + j]; };
  for (int sweep = 0; sweep < 60 && !nothing_to_rotate(a, n); ++sweep)
    for (int p = 0; p < n; ++p)
      for (int r = p + 1; r < n; ++r) {
        const double apr = A(p, r);
        if (apr == 0) continue;
        const double theta = (A(r, r) - A(p, p)) / (2.0 * apr);
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1.0 / std::sqrt(t * t + 1), sn = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = A(k, p), akr = A(k, r);
          A(k, p) = c * akp - sn * akr;
          A(k, r) = sn * akp + c * akr;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = A(p, k), ark = A(r, k);
          A(p, k) = c * apk - sn * ark;
          A(r, k) = sn * apk + c * ark;
        }
      }
}

// Up to this size the rotations take under 0.1 ms, and they keep the results of small fits what
// they were to the last bit: where positive-definiteness is forced, a fit's path follows the
// last bits of the eigenvalues.
constexpr int kMaxJacobi = 16;

}  // namespace

// Ascending eigenvalues: Jacobi rotations for small matrices, Householder tridiagonalisation
// and implicit QL for larger ones, where the rotations would cost some 20 n^3 operations.
std::vector<double> symmetric_eigenvalues(std::vector<double> a, int n) {
  std::vector<double> ev(n), e(n);
  if (n > kMaxJacobi && !nothing_to_rotate(a, n)) {
    tridiagonalise(a, n, &ev, &e);
    tridiagonal_ql(ev, e, n);
  } else {
    jacobi_rotations(a, n);
    for (int i = 0; i < n; ++i) ev[i] = a[static_cast<size_t>(i) * n + i];
  }
  std::sort(ev.begin(), ev.end());
  return ev;
}

void force_posdef(State& s) {
  const int n = s.npar();
  if (n == 0) return;
  const double epspdf = std::max(1.0e-6, s.epsma2);
  double dgmin = s.V(0, 0);
  for (int i = 0; i < n; ++i) {
    if (s.V(i, i) <= 0)
      warn(s, 'W', s.from, "Negative diagonal element" + fi(3, i + 1L) + " in Error Matrix");
    if (s.V(i, i) < dgmin) dgmin = s.V(i, i);
  }
  double dg = 0;
  if (dgmin <= 0) {
    // Lifts the smallest diagonal element to just above 1: -0.5 gets 1.500001 added when epspdf is
    // 1e-6. The same amount goes on every element.
    dg = (1.0 + epspdf) - dgmin;
    warn(s, 'W', s.from, fe(12, 2, dg) + " added to diagonal of error matrix");
  }
  std::vector<double> p(static_cast<size_t>(n) * n), sc(n);
  for (int i = 0; i < n; ++i) {
    s.V(i, i) += dg;
    if (!(s.V(i, i) > 0)) s.V(i, i) = 1.0;
    // The eigenvalues are taken of the matrix scaled to unit diagonal, so the test does not depend
    // on the units of the parameters.
    sc[i] = 1.0 / std::sqrt(s.V(i, i));
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) p[static_cast<size_t>(i) * n + j] = s.V(i, j) * sc[i] * sc[j];
  const std::vector<double> ev = symmetric_eigenvalues(p, n);
  const double pmin = ev.front();
  const double pmax = std::max(std::fabs(ev.back()), 1.0);
  if ((pmin <= 0 && s.warnings) || s.print_level >= 2) {
    out(s, " EIGENVALUES OF SECOND-DERIVATIVE MATRIX:");
    for (int i = 0; i < n; i += 6) {
      std::string line = "       ";
      for (int j = i; j < std::min(n, i + 6); ++j) line += fe(12, 4, ev[j]);
      out(s, line);
    }
  }
  if (pmin > epspdf * pmax) return;
  if (s.cov_status == kAccurate) s.cov_status = kForcedPosDef;
  // In the scaled matrix, multiplying the diagonal by 1 + padd shifts each eigenvalue by padd, so
  // the smallest becomes 1e-3 * pmax. With two parameters and a scaled off-diagonal of 1.2, the
  // eigenvalues are -0.2 and 2.2, padd is 0.2022 and the smallest ends at 0.0022.
  const double padd = 1.0e-3 * pmax - pmin;
  for (int i = 0; i < n; ++i) s.V(i, i) *= 1.0 + padd;
  s.status = "NOT POSDEF";
  warn(s, 'W', s.from, "MATRIX FORCED POS-DEF BY ADDING " + fg(12, 5, padd) + " TO DIAGONAL.");
}

void update_errors(State& s) {
  const int n = s.npar();
  if (s.cov_status < kApproximate) return;
  for (int l = 0; l < n; ++l) {
    double dx = std::sqrt(std::fabs(s.V(l, l) * s.up));
    const int k = s.ext[l];
    const Parameter& p = s.par[k];
    // For a limited parameter the internal step is carried through the sine transformation both
    // ways and the two external shifts are averaged. With limits 0 and 10, x = 0 and dx = 0.1,
    // both shifts are about 0.499. Above dx = 1 the upward shift is replaced by the full range.
    if (p.kind == kLimited) {
      const double al = p.lower, ba = p.upper - p.lower;
      double du1 = al + 0.5 * (std::sin(s.x[l] + dx) + 1.0) * ba - s.u[k];
      const double du2 = al + 0.5 * (std::sin(s.x[l] - dx) + 1.0) * ba - s.u[k];
      if (dx > 1.0) du1 = ba;
      dx = 0.5 * (std::fabs(du1) + std::fabs(du2));
    }
    s.werr[l] = dx;
  }
  // Inverted in a copy, since V itself must survive. The global correlations are cleared first, so
  // a failed inversion leaves zeros rather than old values.
  std::vector<double> p(s.v);
  std::fill(s.globcc.begin(), s.globcc.end(), 0.0);
  if (!invert_symmetric(p, n)) return;
  for (int i = 0; i < n; ++i) {
    const double denom = p[static_cast<size_t>(i) * n + i] * s.V(i, i);
    // With two parameters correlated by 0.5, denom is 1.3333 and the result is sqrt(1 - 0.75) =
    // 0.5. Values of denom from 0 to 1 would make the root's argument negative or divide by zero,
    // hence the 0.
    s.globcc[i] = (denom <= 1.0 && denom >= 0.0) || !std::isfinite(denom)
                      ? 0.0
                      : std::sqrt(1.0 - 1.0 / denom);
  }
}

void external_covariance(State& s, double* emat, int ndim, bool print) {
  if (s.cov_status < kApproximate) return;
  if (print && s.print_level >= 2) {
    out(s, "");
    out(s, " EXTERNAL ERROR MATRIX.    NDIM=" + fi(4, ndim) + "    NPAR=" + fi(3, s.npar()) +
               "    ERR DEF=" + fg(10, 3, s.up));
  }
  int npard = s.npar();
  if (ndim < npard) {
    npard = std::max(ndim, 0);
    if (s.print_level >= 0)
      out(s, " USER-DIMENSIONED  ARRAY EMAT NOT BIG ENOUGH. REDUCED MATRIX CALCULATED.");
  }
  const int perline = std::min((s.page_width - 5) / 10, 13);
  if (print && s.print_level >= 1 && npard > perline)
    out(s, " ELEMENTS ABOVE DIAGONAL ARE NOT PRINTED.");
  std::vector<double> d(npard);
  for (int i = 0; i < npard; ++i) d[i] = dxdi(s, i);
  // emat is stored by columns with ndim as the stride, even when fewer than ndim parameters are
  // filled in; elements beyond npard are not written.
  auto E = [&](int i, int j) -> double& { return emat[static_cast<size_t>(j) * ndim + i]; };
  for (int i = 0; i < npard; ++i)
    for (int j = 0; j <= i; ++j) {
      E(i, j) = d[i] * s.V(i, j) * d[j] * s.up;
      E(j, i) = E(i, j);
    }
  if (!print || s.print_level < 2) return;
  for (int i = 0; i < npard; ++i) {
    const int iz = npard >= perline ? i + 1 : npard;
    // Rows longer than perline continue on further lines; a page width of 80 gives 7 elements a
    // line.
    for (int k = 0; k < iz; k += perline) {
      std::string line = " ";
      for (int kk = k; kk < std::min(iz, k + perline); ++kk) line += fe(10, 3, E(i, kk));
      out(s, line);
    }
  }
}

}  // namespace mn
