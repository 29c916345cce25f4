// SIMPLEX: the method of Nelder and Mead (Comput. J. 7 (1965) 308) with MINUIT's refinements.
//
// Reflection 1, contraction 0.5, expansion 2, plus a parabola through the reflected and expanded
// points. Stops when two successive EDMs (highest minus lowest vertex) are below the tolerance,
// or at the call limit; finally tries the centroid and starts again if the EDM is still large.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

constexpr double kAlpha = 1.0, kBeta = 0.5, kGamma = 2.0, kRhoMin = 4.0, kRhoMax = 8.0;

// The vertices are in internal coordinates, with y[j] the value kept for p[j]; jh and jl index the
// highest and the lowest.
struct Simplex {
  int n;
  std::vector<std::vector<double>> p;  // n + 1 vertices
  std::vector<double> y;
  int jh = 0, jl = 0;
};

// Replaces the highest vertex by a new point and finds the new highest and lowest.
void replace_vertex(State& s, Simplex& sx, double ynew, const std::vector<double>& pnew) {
  sx.p[sx.jh] = pnew;
  sx.y[sx.jh] = ynew;
  // The lowest vertex moves only when a value below amin arrives, so no search for it is needed.
  // to_external is called because another trial may have been evaluated after this point and left
  // u elsewhere.
  if (ynew < s.amin) {
    s.x = pnew;
    to_external(s, s.x.data());
    s.amin = ynew;
    s.status = "PROGRESS  ";
    sx.jl = sx.jh;
  }
  sx.jh = 0;
  for (int j = 1; j <= sx.n; ++j)
    if (sx.y[j] > sx.y[sx.jh]) sx.jh = j;
  s.edm = sx.y[sx.jh] - sx.y[sx.jl];
  if (s.edm <= 0) {
    out(s, "   FUNCTION VALUE DOES NOT SEEM TO DEPEND ON ANY OF THE" + fi(3, sx.n) +
               " VARIABLE PARAMETERS.");
    out(s, std::string(10, ' ') + "VERIFY THAT STEP SIZES ARE BIG ENOUGH AND CHECK FCN LOGIC.");
    out(s, " " + std::string(79, '*'));
    out(s, " " + std::string(79, '*'));
    out(s, "");
    return;
  }
  for (int i = 0; i < sx.n; ++i) {
    double big = sx.p[0][i], little = big;
    for (int j = 1; j <= sx.n; ++j) {
      big = std::max(big, sx.p[j][i]);
      little = std::min(little, sx.p[j][i]);
    }
    s.dirin[i] = big - little;
  }
}

// Sums the n + 1 vertices and takes the highest out again: values 1, 3 and 8 on one axis with n =
// 2 give 6 - 4 = 2.
std::vector<double> centroid_without_high(const Simplex& sx) {
  const double wg = 1.0 / sx.n;
  std::vector<double> pbar(sx.n);
  for (int i = 0; i < sx.n; ++i) {
    double pb = 0;
    for (int j = 0; j <= sx.n; ++j) pb += wg * sx.p[j][i];
    pbar[i] = pb - wg * sx.p[sx.jh][i];
  }
  return pbar;
}

}  // namespace

void simplex(State& s, const Fcn& f) {
  const int n = s.npar();
  if (n <= 0) return;
  if (s.amin == kUndefined) first_call(s, f);
  s.from = "SIMPLEX ";
  s.nfcnfr = s.nfcn;
  if (!sane_start(s, "SIMPLEX")) {
    if (s.print_level >= 0) print_status(s, 5);
    return;
  }
  s.status = "UNCHANGED ";
  const long npfn = s.nfcn;
  const double rho1 = 1.0 + kAlpha, rho2 = rho1 + kAlpha * kGamma;
  if (s.print_level >= 0)
    out(s, " START SIMPLEX MINIMIZATION.    CONVERGENCE WHEN EDM .LT." + fe(10, 2, s.epsi));
  for (int i = 0; i < n; ++i) {
    // The external error becomes an internal step: werr = 0.5 with d = 5 gives 0.1. Where d is
    // zero the external size is used as it is, and the floor keeps the step large enough to change
    // x.
    s.dirin[i] = s.werr[i];
    const double d = dxdi(s, i);
    if (d != 0) s.dirin[i] = s.werr[i] / d;
    const double dmin = s.epsma2 * std::fabs(s.x[i]);
    if (s.dirin[i] < dmin) s.dirin[i] = dmin;
  }
  Simplex sx;
  sx.n = n;
  sx.p.assign(n + 1, std::vector<double>(n));
  sx.y.assign(n + 1, 0.0);
  bool rebuild = true;
  int rebuilds = 0;
  for (;;) {
    if (rebuild) {
      // The start simplex: along each axis, steps that grow on success and turn on failure.
      ++rebuilds;
      const double ynpp1 = s.amin;
      sx.jl = n;
      sx.y[n] = s.amin;
      double absmin = s.amin;
      std::vector<double> pbar(n);
      for (int i = 0; i < n; ++i) {
        double aming = s.amin;
        // pbar gathers the start point, each coordinate before its axis moves; it becomes vertex n
        // below, with the starting value ynpp1.
        pbar[i] = s.x[i];
        double bestx = s.x[i];
        int kg = 0, ns = 0, nf = 0;
        for (;;) {
          s.x[i] = bestx + s.dirin[i];
          const double fv = call_fcn(s, f, s.x.data());
          if (fv < aming) {
            bestx = s.x[i];
            // After a success the step triples, for at most six successes, and the next failure
            // ends the axis. With no success yet, the step is multiplied by -0.4, so a first step
            // of 1 tries +1, -0.4 and +0.16 before giving up.
            s.dirin[i] *= 3.0;
            aming = fv;
            s.status = "PROGRESS  ";
            kg = 1;
            if (++ns < 6) continue;
            break;
          }
          if (kg == 1) break;
          kg = -1;
          s.dirin[i] *= -0.4;
          if (++nf < 3) continue;
          break;
        }
        sx.y[i] = aming;
        if (aming < absmin) {
          sx.jl = i;
          absmin = aming;
        }
        s.x[i] = bestx;
        for (int k = 0; k < n; ++k) sx.p[i][k] = s.x[k];
      }
      sx.jh = n;
      s.amin = sx.y[sx.jl];
      replace_vertex(s, sx, ynpp1, pbar);
      s.x = sx.p[sx.jl];
      to_external(s, s.x.data());
      if (s.print_level >= 1) print_status(s, 5);
      // Replaces the EDM just computed. Both sig2 and edm must be small to converge, so this large
      // value makes at least two cycles run before the test can pass.
      s.edm = kBigEdm;
      rebuild = false;
    }
    double sig2 = s.edm;
    int ncycl = 0;
    bool converged = false, limit = false;
    for (;;) {
      if (sig2 < s.epsi && s.edm < s.epsi) {
        converged = true;
        break;
      }
      sig2 = s.edm;
      if (s.nfcn - npfn > s.nfcnmx) {
        limit = true;
        break;
      }
      const std::vector<double> pbar = centroid_without_high(sx);
      std::vector<double> pstar(n), pstst(n), prho(n);
      // With centroid 2 and highest vertex 8 on an axis, the reflected point is 2 * 2 - 8 = -4,
      // and the expanded one below is 2 * (-4) - 2 = -10.
      for (int i = 0; i < n; ++i) pstar[i] = (1.0 + kAlpha) * pbar[i] - kAlpha * sx.p[sx.jh][i];
      const double ystar = call_fcn(s, f, pstar.data());
      if (ystar < s.amin) {
        for (int i = 0; i < n; ++i) pstst[i] = kGamma * pstar[i] + (1.0 - kGamma) * pbar[i];
        const double ystst = call_fcn(s, f, pstst.data());
        const double y1 = (ystar - sx.y[sx.jh]) * rho2;
        const double y2 = (ystst - sx.y[sx.jh]) * rho1;
        double rho = 0.5 * (rho2 * y1 - rho1 * y2) / (y1 - y2);
        bool accept_rho = false;
        // rho runs along the line from the highest vertex (0) through the centroid (1) to the
        // reflected point (2). Below 4 the parabola's point is not tried, above 8 it is cut to 8;
        // isfinite rejects the infinite rho that y1 == y2 can give.
        if (rho >= kRhoMin && std::isfinite(rho)) {
          if (rho > kRhoMax) rho = kRhoMax;
          for (int i = 0; i < n; ++i) prho[i] = rho * pbar[i] + (1.0 - rho) * sx.p[sx.jh][i];
          const double yrho = call_fcn(s, f, prho.data());
          if (yrho < sx.y[sx.jl] && yrho < ystst) {
            replace_vertex(s, sx, yrho, prho);
            accept_rho = true;
          } else if (ystst < sx.y[sx.jl]) {
            replace_vertex(s, sx, ystst, pstst);
            accept_rho = true;
          } else if (!(yrho > sx.y[sx.jl])) {
            replace_vertex(s, sx, yrho, prho);
            accept_rho = true;
          }
        }
        if (!accept_rho) {
          if (ystst < sx.y[sx.jl])
            replace_vertex(s, sx, ystst, pstst);
          else
            replace_vertex(s, sx, ystar, pstar);
        }
        ++ncycl;
        if (s.print_level >= 2 && (s.print_level >= 3 || ncycl % 10 == 0)) print_status(s, 5);
        continue;
      }
      if (ystar < sx.y[sx.jh]) {
        const int jhold = sx.jh;
        replace_vertex(s, sx, ystar, pstar);
        // A different highest vertex means the reflection helped enough. If the new point is still
        // the highest, contraction starts from it, and pbar remains right because it leaves out
        // that same index.
        if (jhold != sx.jh) continue;
      }
      for (int i = 0; i < n; ++i) pstst[i] = kBeta * sx.p[sx.jh][i] + (1.0 - kBeta) * pbar[i];
      const double ystst = call_fcn(s, f, pstst.data());
      // Even contraction failed, so a new simplex is built around the best point, with steps dirin
      // taken from the extent of the old one. Finiteness is tested separately because a NaN
      // compares false.
      if (ystst > sx.y[sx.jh] || !std::isfinite(ystst)) {
        rebuild = true;
        break;
      }
      replace_vertex(s, sx, ystst, pstst);
    }
    if (rebuild) {
      if (s.nfcn - npfn > s.nfcnmx || rebuilds > 1000) {
        limit = true;
        rebuild = false;
      } else {
        continue;
      }
    }
    if (converged) {
      if (s.print_level >= 0) out(s, " SIMPLEX MINIMIZATION HAS CONVERGED.");
      s.converged = 1;
    } else if (limit) {
      if (s.print_level >= 0) out(s, " SIMPLEX TERMINATES WITHOUT CONVERGENCE.");
      s.status = "CALL LIMIT";
      s.converged = -1;
      s.call_limit = true;
    }
    const std::vector<double> pbar = centroid_without_high(sx);
    const double ypbar = call_fcn(s, f, pbar.data());
    if (ypbar < s.amin) replace_vertex(s, sx, ypbar, pbar);
    // The centroid trial left u at its own point; this brings back the best x.
    to_external(s, s.x.data());
    // A restart spends calls on each axis again, so fewer than 3n left ends the search here, as
    // does a call limit already passed.
    if (s.nfcnmx + npfn - s.nfcn < 3 * n) break;
    if (s.edm > 2.0 * s.epsi) {
      rebuild = true;
      continue;
    }
    break;
  }
  if (s.print_level >= 0) print_status(s, 5);
}

}  // namespace mn
