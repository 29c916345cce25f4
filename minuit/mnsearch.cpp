// Searches about the minimum: IMPROVE (for another minimum) and SEEK (Monte Carlo), with the
// random numbers they and JUMP draw.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

// Park-Miller minimal standard generator: reproducible from the seed SET RANDOM gives.
double random_uniform(State& s) {
  // Schrage's split m = a*q + r keeps both products below m, so a 32-bit long does not overflow. A
  // seed of 127773 gives 0 - 2836 * 1 = -2836, and adding m gives 2147480811, which is 16807 *
  // 127773.
  const long a = 16807, m = 2147483647, q = 127773, r = 2836;
  long seed = s.seed % m;
  // Zero maps to itself under multiplication modulo m, so a seed of 0 starts from m - 1 instead.
  if (seed <= 0) seed += m - 1;
  seed = a * (seed % q) - r * (seed / q);
  if (seed <= 0) seed += m;
  s.seed = seed;
  return static_cast<double>(seed) / static_cast<double>(m);
}

// (F - Fmin) / (dx' V^-1 dx) at an internal point: negative only below the old minimum.
static double improve_measure(State& s, const Fcn& f, const std::vector<double>& p,
                              const std::vector<double>& xt, const std::vector<double>& vinv,
                              double fmin) {
  const int n = s.npar();
  const double fv = call_fcn(s, f, p.data());
  double denom = 0;
  for (int i = 0; i < n; ++i) {
    double gi = 0;
    for (int j = 0; j < n; ++j) gi += vinv[static_cast<size_t>(i) * n + j] * (xt[j] - p[j]);
    denom += gi * (xt[i] - p[i]);
  }
  // Also catches a NaN. The divisor of 1 keeps the quotient usable, and the lowered cov_status is
  // the signal on which improve() ends its search.
  if (!(denom > 0)) {
    s.dcovar = 1.0;
    s.cov_status = kNoCov;
    denom = 1.0;
  }
  // A non-finite F ranks as the worst vertex, so the simplex moves away from it. Otherwise a rise
  // of 3 at a squared distance of 6 measures 0.5.
  return std::isfinite(fv) ? (fv - fmin) / denom : std::numeric_limits<double>::infinity();
}

// IMPROVE: Nelder-Mead on (F - Fmin) / (dx' V^-1 dx) from random starts about the minimum, so
// that the old minimum repels the search; a negative value is a point below the old minimum.
void improve(State& s, const Fcn& f) {
  const int n = s.npar();
  if (n <= 0) return;
  if (s.amin == kUndefined) first_call(s, f);
  s.status = "UNCHANGED ";
  s.itaur = 1;
  // The call limit is counted from here, so calls made by earlier commands do not use it up.
  const long npfn = s.nfcn;
  // With no positive argument, 3 variable parameters give 7 attempts.
  int nloop = int_or_default(s.word7[1]);
  if (nloop <= 0) nloop = n + 4;
  const double sigsav = s.edm, fmin = s.amin;
  const std::vector<double> xt = s.x, dsav = s.werr;
  std::vector<double> vinv(s.v);
  bool found = false;
  // Shared exit of the unsuccessful paths: it puts back the point, minimum and EDM saved above,
  // and clears itaur, which was set for the search.
  auto finish = [&](bool print_table) {
    s.x = xt;
    for (int i = 0; i < n; ++i) s.dirin[i] = 0.01 * dsav[i];
    s.amin = fmin;
    s.edm = sigsav;
    to_external(s, s.x.data());
    if (s.print_level > 0) out(s, " IMPROVE HAS FAILED TO FIND A NEW MINIMUM");
    s.status = "UNCHANGED ";
    reset(s, 0);
    if (print_table) print_status(s, 5);
    s.itaur = 0;
  };
  // The inversion is tried only on an accurate covariance and works on the copy, so s.v keeps its
  // contents.
  if (s.cov_status < kAccurate || !invert_symmetric(vinv, n)) {
    out(s, " COVARIANCE MATRIX WAS NOT POSITIVE-DEFINITE");
    finish(true);
    return;
  }
  std::vector<std::vector<double>> p(n + 1, std::vector<double>(n));
  std::vector<double> y(n + 1), dirin(n);
  for (int loop = 1; loop <= nloop && !found; ++loop) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
      // Twice the error, divided by dx/dxint to get an internal step; a tiny derivative is not
      // used, as it would blow the step up. With dirin = 1 the start lies within 1 of the old
      // minimum, and each further vertex within 0.5 of the start along its own axis.
      dirin[i] = 2.0 * dsav[i];
      const double d = dxdi(s, i);
      if (d > 0.001) dirin[i] /= d;
      x[i] = xt[i] + 2.0 * dirin[i] * (random_uniform(s) - 0.5);
    }
    if (s.print_level >= 0) {
      out(s, "");
      out(s, " START ATTEMPT NO." + fi(2, loop) + " TO FIND NEW MINIMUM");
    }
    // A random simplex about the random start.
    y[n] = improve_measure(s, f, x, xt, vinv, fmin);
    p[n] = x;
    for (int i = 0; i < n; ++i) {
      std::vector<double> q = x;
      q[i] = x[i] - dirin[i] * (random_uniform(s) - 0.5);
      y[i] = improve_measure(s, f, q, xt, vinv, fmin);
      p[i] = q;
    }
    // Starting both spreads at a huge value means one small spread cannot end the attempt: two in
    // succession are needed.
    double sig2 = kBigEdm, edm = kBigEdm;
    for (int cycle = 0; cycle < 100000; ++cycle) {
      int jl = 0, jh = 0;
      for (int j = 1; j <= n; ++j) {
        if (y[j] < y[jl]) jl = j;
        if (y[j] > y[jh]) jh = j;
      }
      // The divisor is positive, so the sign is that of F - Fmin and the first negative vertex
      // ends the whole search.
      if (y[jl] < 0) {
        s.x = p[jl];
        found = true;
        break;
      }
      if (s.cov_status < kAccurate) break;  // the measure met a direction without curvature
      // The tolerance is a tenth of the lowest measure: with vertices between 2.0 and 2.1 the
      // spread 0.1 is below 0.2.
      const double ep = 0.1 * y[jl];
      edm = y[jh] - y[jl];
      if (sig2 < ep && edm < ep) break;
      sig2 = edm;
      if (s.nfcn - npfn > s.nfcnmx) {
        s.call_limit = true;
        break;
      }
      // Centroid of the n vertices other than the highest. With centroid 1 and highest 3 on one
      // axis, reflection gives -1, expansion -3 and contraction 2.
      std::vector<double> pbar(n, 0.0), pstar(n), pstst(n);
      for (int j = 0; j <= n; ++j)
        if (j != jh)
          for (int i = 0; i < n; ++i) pbar[i] += p[j][i] / n;
      for (int i = 0; i < n; ++i) pstar[i] = 2.0 * pbar[i] - p[jh][i];
      const double ystar = improve_measure(s, f, pstar, xt, vinv, fmin);
      if (ystar < y[jl]) {
        for (int i = 0; i < n; ++i) pstst[i] = 2.0 * pstar[i] - pbar[i];
        const double ystst = improve_measure(s, f, pstst, xt, vinv, fmin);
        if (ystst < ystar) {
          p[jh] = pstst, y[jh] = ystst;
        } else {
          p[jh] = pstar, y[jh] = ystar;
        }
        continue;
      }
      if (ystar < y[jh]) {
        p[jh] = pstar, y[jh] = ystar;
        continue;
      }
      for (int i = 0; i < n; ++i) pstst[i] = 0.5 * (p[jh][i] + pbar[i]);
      const double ystst = improve_measure(s, f, pstst, xt, vinv, fmin);
      if (ystst < y[jh]) {
        p[jh] = pstst, y[jh] = ystst;
      } else {
        // Even the contraction failed, so each other vertex moves halfway to the best one and must
        // be evaluated again.
        for (int j = 0; j <= n; ++j)  // shrink towards the best vertex
          if (j != jl) {
            for (int i = 0; i < n; ++i) p[j][i] = 0.5 * (p[j][i] + p[jl][i]);
            y[j] = improve_measure(s, f, p[j], xt, vinv, fmin);
          }
      }
    }
    if (found || s.call_limit || s.cov_status < kAccurate) break;
  }
  if (!found) {
    finish(true);
    return;
  }
  if (s.print_level >= 0) out(s, " AN IMPROVEMENT ON THE PREVIOUS MINIMUM HAS BEEN FOUND");
  // The vertices hold the ratio, not F, so the function value has to be computed afresh.
  s.amin = call_fcn(s, f, s.x.data());
  bool truly_new = false;
  for (int i = 0; i < n; ++i) {
    double d = dxdi(s, i);
    // A tenth of the error, in internal units: with error 0.5 and derivative 1, some parameter
    // must move by more than 0.05. Otherwise the lower value is dropped and finish() restores the
    // old minimum.
    const double reach = 0.1 * dsav[i] / (d > 0.001 ? d : 1.0);
    if (std::fabs(s.x[i] - xt[i]) > reach) truly_new = true;
  }
  if (!truly_new) {
    if (s.print_level > 0) out(s, " IMPROVE HAS RETURNED TO REGION OF ORIGINAL MINIMUM");
    finish(true);
    return;
  }
  s.new_minimum = true;
  // The matrix was computed at the old minimum, so at the new point it counts as approximate at
  // best.
  if (s.cov_status >= kApproximate) {
    s.cov_status = kApproximate;
    s.dcovar = std::max(s.dcovar, 0.5);
  } else {
    s.dcovar = 1.0;
  }
  s.itaur = 0;
  // Takes the calls spent here off the limit: 1000 with 200 used leaves 800.
  s.nfcnmx += npfn - s.nfcn;
  s.status = "NEW MINIMU";
  if (s.print_level >= 0) {
    out(s, " IMPROVE HAS FOUND A TRULY NEW MINIMUM");
    out(s, " " + std::string(37, '*'));
  }
}

// SEEK: Metropolis random walk about the current point, uniform within +-devs sigma, a move
// accepted with probability exp(-(F - Fmin) / UP); the best point found is kept.
void seek(State& s, const Fcn& f) {
  const int n = s.npar();
  if (n <= 0) return;
  if (s.amin == kUndefined) first_call(s, f);
  double devs = s.word7[1];
  if (!(devs > 0)) devs = 3.0;
  if (s.print_level >= 0) out(s, " MNSEEK: MONTE CARLO MINIMIZATION USING METROPOLIS ALGORITHM");
  if (s.print_level >= 0)
    out(s, " TO STOP AFTER" + fi(6, s.nfcnmx) + " SUCCESSIVE FAILURES, OR" + fi(7, 10 * s.nfcnmx) +
               " STEPS");
  s.from = "SEEK    ";
  s.nfcnfr = s.nfcn;
  s.status = "INITIAL   ";
  std::vector<double> step(n), xmid = s.x, xbest = s.x;
  for (int i = 0; i < n; ++i) {
    const double d = dxdi(s, i);
    step[i] = devs * s.werr[i] / (std::fabs(d) > 0.001 ? std::fabs(d) : 1.0);
    if (s.par[s.ext[i]].kind == kLimited) step[i] = std::min(step[i], 3.14159);
  }
  // flast belongs to the point where the walk stands and may rise; s.amin belongs to the best
  // point and only falls.
  double flast = s.amin;
  long failures = 0;
  // With nfcnmx = 500 the walk ends after 500 successive failures or 5000 steps.
  for (long istep = 0; istep < 10 * s.nfcnmx && failures < s.nfcnmx; ++istep) {
    std::vector<double> xt(n);
    for (int i = 0; i < n; ++i) xt[i] = xmid[i] + (2.0 * random_uniform(s) - 1.0) * step[i];
    const double ftry = call_fcn(s, f, xt.data());
    if (ftry < flast) {
      if (ftry < s.amin) {
        s.amin = ftry;
        xbest = xt;
        s.status = "IMPROVEMNT";
      }
      xmid = xt;
      flast = ftry;
      failures = 0;
    } else {
      // An uphill move counts as a failure even when accepted; only a step below flast resets the
      // count.
      ++failures;
      const double prob = std::exp((flast - ftry) / s.up);
      // A rise equal to UP is accepted with probability about 0.37. A NaN fails the comparison
      // with flast, arrives here and is refused.
      if (std::isfinite(ftry) && prob > random_uniform(s)) {
        xmid = xt;
        flast = ftry;
      }
    }
  }
  // The walk may have wandered uphill since, so the best point is put back to match s.amin;
  // without an improvement that is the starting point.
  s.x = xbest;
  to_external(s, s.x.data());
  if (s.status == "IMPROVEMNT") reset(s, 0);
  if (s.print_level >= 0) print_status(s, 5);
}

}  // namespace mn
