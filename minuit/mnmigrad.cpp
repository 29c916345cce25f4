// MIGRAD (Fletcher's switching variable-metric method, Comput. J. 13 (1970) 317) and HESSE.
//
// MIGRAD is one run over named steps: the Newton step -V g / 2, a line search along it, the
// gradient at the new point, Fletcher's update of the metric V = 2 H^-1, the EDM and the
// convergence test. It stops
//  - converged: EDM = g'Vg/4 (1 + 3 c) below 0.1 of the threshold 1e-3 x tolerance, or a line
//    search finds no improvement while EDM is below the threshold or machine accuracy; the
//    strategy decides whether HESSE verifies that, and MIGRAD iterates on while HESSE's EDM is
//    above the threshold;
//  - at the call limit;
//  - failed: more restarts than strategy + 1, or a metric still not positive-definite after
//    forcing it.
// HESSE evaluates the full second-derivative matrix by finite differences with steps aimed at a
// fixed function change.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

// Limits for one parameter's iteration: cycles caps the passes, step_tol is the relative change of
// step below which another pass is pointless, and grad_tol is the same for the derivative being
// refined. Higher strategies buy precision with more function calls.
struct Tolerances {
  int cycles;
  double step_tol, grad_tol;
};

// Per strategy 0, 1, 2: gradient (MNDERI), HESSE diagonal, gradient refinement (MNHES1).
const Tolerances kGradient[3] = {{2, 0.5, 0.1}, {3, 0.3, 0.05}, {5, 0.1, 0.02}};
const Tolerances kHesse[3] = {{3, 0.5, 0.1}, {5, 0.3, 0.05}, {7, 0.1, 0.02}};
const Tolerances kRefine[3] = {{1, 0.5, 0.1}, {2, 0.3, 0.05}, {6, 0.1, 0.02}};
constexpr double kLineTolerance = 0.05;   // line search: stop within 0.05 lambda
constexpr double kEdmThreshold = 1.0e-3;  // printed EDM threshold, times the tolerance
constexpr double kEdmConverged = 0.1;     // converged below this fraction of the threshold
// Covariance status from its uncertainty c: approximate once c < 0.5, accurate once c < 0.05,
// approximate again when c > 0.1.
constexpr double kCovBecomesApproximate = 0.5, kCovBecomesAccurate = 0.05, kCovStopsAccurate = 0.1;

// A strategy outside 0 to 2 takes the nearest row, so the table index stays in range.
const Tolerances& by_strategy(const Tolerances* table, int strategy) {
  return table[std::clamp(strategy, 0, 2)];
}

// Symmetric V times a vector, two rows at a time (one pass over g for both); each row is still
// summed in column order.
void times_v(const State& s, const std::vector<double>& g, std::vector<double>* r) {
  const int n = s.npar();
  r->assign(n, 0.0);
  int i = 0;
  for (; i + 1 < n; i += 2) {
    const double* row0 = &s.v[static_cast<size_t>(i) * n];
    const double* row1 = row0 + n;
    double sum0 = 0, sum1 = 0;
    for (int j = 0; j < n; ++j) {
      sum0 += row0[j] * g[j];
      sum1 += row1[j] * g[j];
    }
    (*r)[i] = sum0;
    (*r)[i + 1] = sum1;
  }
  if (i < n) {
    const double* row = &s.v[static_cast<size_t>(i) * n];
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += row[j] * g[j];
    (*r)[i] = sum;
  }
}

// MIGRAD's estimated distance to the minimum, EDM = g'Vg / 4 (1 + 3 c), c the covariance
// uncertainty; g'Vg / 2 summed as sum_i g_i (V g)_i / 2. vg: work space, left holding V g.
// (HESSE's EDM is another quantity, g'H^-1 g without the factors, and stays with HESSE.)
double migrad_edm(const State& s, const std::vector<double>& g, std::vector<double>* vg) {
  times_v(s, g, vg);
  double half_gvg = 0;
  for (int i = 0; i < s.npar(); ++i) half_gvg += g[i] * (*vg)[i] * 0.5;
  return half_gvg * (0.5 * (1.0 + 3.0 * s.dcovar));
}

// Exact parabola through three points: c0 + c1 x + c2 x^2, centred for accuracy.
void parabola(const double* xv, const double* fv, double* c) {
  // Working about the mean keeps the products below small when the three abscissas are close
  // together but far from zero.
  const double xm = (xv[0] + xv[1] + xv[2]) / 3.0;
  const double x0 = xv[0] - xm, x1 = xv[1] - xm, x2 = xv[2] - xm;
  const double d01 = x0 - x1, d02 = x0 - x2, d12 = x1 - x2;
  // Two equal abscissas leave no parabola, so a constant comes back. line_search sees c2 = 0 and a
  // zero slope, and moves on from its best point by its largest allowed step.
  if (d01 == 0 || d02 == 0 || d12 == 0) {
    c[0] = fv[0];
    c[1] = c[2] = 0;
    return;
  }
  // Second divided difference. For points 0, 1, 2 with values 0, 1, 4 the centred points are -1,
  // 0, 1, giving a = -1 + 2 = 1, b = 1 + 1 = 2 and cc = 0 - 1 + 2 = 1; shifting back by xm = 1
  // gives exactly x^2.
  const double a = (fv[0] / (d01 * d02)) - (fv[1] / (d01 * d12)) + (fv[2] / (d02 * d12));
  const double b = (fv[0] - fv[1]) / d01 - a * (x0 + x1);
  const double cc = fv[0] - a * x0 * x0 - b * x0;
  // Back to the uncentred variable.
  c[2] = a;
  c[1] = b - 2.0 * a * xm;
  c[0] = cc - b * xm + a * xm * xm;
}

}  // namespace

// Gives amin a value for the current parameters. hesse and migrad call it while amin is still
// kUndefined, because their differences and line searches are measured from amin. EDM starts large
// since nothing is known of the distance to the minimum.
void first_call(State& s, const Fcn& f) {
  if (s.print_level >= 1) {
    out(s, "");
    out(s, " FIRST CALL TO USER FUNCTION AT NEW START POINT, WITH IFLAG=4.");
  }
  external_to_internal(s);
  s.amin = call_fcn(s, f, s.x.data());
  s.edm = kBigEdm;
}

bool start_minimiser(State& s, const Fcn& f, const char* from, const char* routine,
                     int status_code) {
  if (s.npar() <= 0) return false;
  if (s.amin == kUndefined) first_call(s, f);
  s.from = from;
  s.nfcnfr = s.nfcn;
  if (sane_start(s, routine)) return true;
  if (s.print_level >= 0) print_status(s, status_code);
  return false;
}

// First derivatives by two-sided differences, refining the step and G2 on the way.
void derivatives(State& s, const Fcn& f) {
  const int n = s.npar();
  if (s.user_gradient) {
    // FCN was just called with IFLAG 2 at this point: its gradient is external.
    to_external(s, s.x.data());
    for (int i = 0; i < n; ++i) s.grd[i] = s.gin[s.ext[i]] * dxdi(s, i);
    return;
  }
  const double dfmin = 8.0 * s.epsma2 * (std::fabs(s.amin) + s.up);
  const double vrysml = 8.0 * s.epsmac * s.epsmac;
  const Tolerances& t = by_strategy(kGradient, s.istrat);
  const ExternalMap map(s);
  for (int i = 0; i < n; ++i) {
    const double epspri = s.epsma2 + std::fabs(s.grd[i] * s.epsma2);
    const double xtf = s.x[i];
    double stepb4 = 0;
    for (int cyc = 0; cyc < t.cycles; ++cyc) {
      const double optstp = std::sqrt(dfmin / (std::fabs(s.g2[i]) + epspri));
      double step = std::max(optstp, std::fabs(0.1 * s.gstep[i]));
      if (s.gstep[i] < 0 && step > 0.5) step = 0.5;
      const double stpmax = 10.0 * std::fabs(s.gstep[i]);
      if (step > stpmax) step = stpmax;
      const double stpmin = std::max(vrysml, 8.0 * std::fabs(s.epsma2 * s.x[i]));
      if (step < stpmin) step = stpmin;
      if (std::fabs((step - stepb4) / step) < t.step_tol) break;
      s.gstep[i] = std::copysign(step, s.gstep[i]);
      stepb4 = step;
      s.x[i] = xtf + step;
      const double fs1 = call_fcn(s, f, map, s.x.data());
      s.x[i] = xtf - step;
      const double fs2 = call_fcn(s, f, map, s.x.data());
      s.x[i] = xtf;
      if (!std::isfinite(fs1) || !std::isfinite(fs2)) break;  // keep the last usable estimate
      const double grbfor = s.grd[i];
      s.grd[i] = (fs1 - fs2) / (2.0 * step);
      s.g2[i] = (fs1 + fs2 - 2.0 * s.amin) / (step * step);
      if (std::fabs(grbfor - s.grd[i]) / (std::fabs(s.grd[i]) + dfmin / step) < t.grad_tol) break;
    }
  }
  to_external(s, s.x.data());
}

// First derivatives again with HESSE's steps, shrinking the step until they settle.
static void refine_gradient(State& s, const Fcn& f) {
  const int n = s.npar();
  const double dfmin = 4.0 * s.epsma2 * (std::fabs(s.amin) + s.up);
  const Tolerances& t = by_strategy(kRefine, s.istrat);
  const ExternalMap map(s);
  for (int i = 0; i < n; ++i) {
    const double xtf = s.x[i];
    const double dmin = 4.0 * s.epsma2 * std::fabs(xtf);
    const double epspri = s.epsma2 + std::fabs(s.grd[i] * s.epsma2);
    const double optstp = std::sqrt(dfmin / (std::fabs(s.g2[i]) + epspri));
    double d = std::min(0.2 * std::fabs(s.gstep[i]), optstp);
    if (d < dmin) d = dmin;
    double chgold = 10000.0, grdold = 0, grdnew = 0, dgmin = 0;
    for (int cyc = 0; cyc < t.cycles; ++cyc) {
      s.x[i] = xtf + d;
      const double fs1 = call_fcn(s, f, map, s.x.data());
      s.x[i] = xtf - d;
      const double fs2 = call_fcn(s, f, map, s.x.data());
      s.x[i] = xtf;
      grdold = s.grd[i];
      if (!std::isfinite(fs1) || !std::isfinite(fs2)) break;
      grdnew = (fs1 - fs2) / (2.0 * d);
      dgmin = s.epsmac * (std::fabs(fs1) + std::fabs(fs2)) / d;
      if (grdnew == 0) break;
      const double change = std::fabs((grdold - grdnew) / grdnew);
      if (change > chgold && cyc > 0) break;
      chgold = change;
      s.grd[i] = grdnew;
      s.gstep[i] = std::copysign(d, s.gstep[i]);
      if (change < 0.05) break;
      if (std::fabs(grdold - grdnew) < dgmin) break;
      if (d < dmin) {
        warn(s, 'D', "MNHES1", "Step size too small for 1st drv.");
        break;
      }
      d *= 0.2;
    }
    s.dgrd[i] = std::max(dgmin, std::fabs(grdold - grdnew));
  }
  to_external(s, s.x.data());
}

// Leaves a usable covariance when the full matrix can't be had: 2 / g2 on the diagonal, with 1
// standing in for a g2 that is not positive and finite. The status is set to approximate rather
// than none, so migrad can go on iterating from it.
static void hesse_diagonal_fallback(State& s) {
  const int n = s.npar();
  s.cov_status = kApproximate;
  s.dcovar = 1.0;
  s.status = "FAILED    ";
  if (s.print_level >= 0) out(s, "  MNHESS FAILS AND WILL RETURN DIAGONAL MATRIX. ");
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) s.V(i, j) = 0.0;
    const double g2i = s.g2[i] > 0 && std::isfinite(s.g2[i]) ? s.g2[i] : 1.0;
    s.V(i, i) = 2.0 / g2i;
  }
}

void hesse(State& s, const Fcn& f) {
  const int n = s.npar();
  if (n == 0) return;
  if (s.amin == kUndefined) first_call(s, f);
  const Tolerances& t = by_strategy(kHesse, s.istrat);
  if (s.print_level >= 2) out(s, " START COVARIANCE MATRIX CALCULATION.");
  s.from = "HESSE   ";
  s.nfcnfr = s.nfcn;
  s.status = "OK        ";
  const double fs0 = call_fcn(s, f, s.x.data());
  if (fs0 != s.amin)
    warn(s, 'D', "MNHESS", "function value differs from AMIN by " + fg(12, 3, s.amin - fs0));
  s.amin = fs0;
  if (!sane_start(s, "HESSE")) return;
  const double aimsag = std::sqrt(s.epsma2) * (std::fabs(s.amin) + s.up);
  const ExternalMap map(s);
  std::fill(s.v.begin(), s.v.end(), 0.0);
  std::vector<double> yy(n, 0.0);
  for (int i = 0; i < n; ++i) {
    const int iext = s.ext[i];
    if (s.g2[i] == 0) {
      warn(s, 'W', "HESSE", "Second derivative enters zero, param" + fi(4, iext + 1L));
      double wint = s.werr[i];
      if (s.par[iext].kind == kLimited) {
        const double d = dxdi(s, i);
        wint = std::fabs(d) < 0.001 ? 0.01 : wint / std::fabs(d);
      }
      s.g2[i] = s.up / (wint * wint);
    }
    const double xtf = s.x[i];
    const double dmin = 8.0 * s.epsma2 * std::fabs(xtf);
    double d = std::fabs(s.gstep[i]);
    bool settled = false;
    for (int cyc = 0; cyc < t.cycles && !settled; ++cyc) {
      double sag = 0, fs1 = 0, fs2 = 0;
      bool found = false;
      for (int mult = 0; mult < 5; ++mult) {
        s.x[i] = xtf + d;
        fs1 = call_fcn(s, f, map, s.x.data());
        s.x[i] = xtf - d;
        fs2 = call_fcn(s, f, map, s.x.data());
        s.x[i] = xtf;
        sag = 0.5 * (fs1 + fs2 - 2.0 * s.amin);
        if (!std::isfinite(sag)) break;  // no second derivative from values that are not numbers
        if (sag != 0) {
          found = true;
          break;
        }
        if (s.gstep[i] < 0) {
          if (d >= 0.5) break;
          d *= 10.0;
          if (d > 0.5) d = 0.51;
          continue;
        }
        d *= 10.0;
      }
      if (!found) {
        warn(s, 'W', "HESSE", "Second derivative zero for parameter" + fi(4, iext + 1L));
        to_external(s, s.x.data());
        hesse_diagonal_fallback(s);
        return;
      }
      const double g2bfor = s.g2[i];
      s.g2[i] = 2.0 * sag / (d * d);
      s.grd[i] = (fs1 - fs2) / (2.0 * d);
      s.gstep[i] = std::copysign(d, s.gstep[i]);
      s.dirin[i] = d;
      yy[i] = fs1;
      const double dlast = d;
      d = std::sqrt(2.0 * aimsag / std::fabs(s.g2[i]));
      if (s.gstep[i] < 0) d = std::min(d, 0.5);
      if (d < dmin) d = dmin;
      if (std::fabs((d - dlast) / d) < t.step_tol ||
          std::fabs((s.g2[i] - g2bfor) / s.g2[i]) < t.grad_tol || !std::isfinite(d)) {
        settled = true;
        break;
      }
      d = std::min(d, 10.0 * dlast);
      d = std::max(d, 0.1 * dlast);
    }
    if (!settled) warn(s, 'D', "MNHESS", "Second Deriv. SAG,AIM= " + fi(4, iext + 1L));
    s.V(i, i) = s.g2[i];
  }
  to_external(s, s.x.data());
  if (s.istrat > 0) refine_gradient(s, f);
  s.cov_status = kAccurate;
  s.dcovar = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double xti = s.x[i], xtj = s.x[j];
      s.x[i] = xti + s.dirin[i];
      s.x[j] = xtj + s.dirin[j];
      const double fs1 = call_fcn(s, f, map, s.x.data());
      s.x[i] = xti;
      s.x[j] = xtj;
      double elem = (fs1 + s.amin - yy[i] - yy[j]) / (s.dirin[i] * s.dirin[j]);
      if (!std::isfinite(elem)) elem = 0;  // an unusable value: no correlation from it
      s.V(i, j) = s.V(j, i) = elem;
    }
  to_external(s, s.x.data());
  force_posdef(s);
  std::vector<double> p(s.v);
  if (!invert_symmetric(p, n)) {
    warn(s, 'W', "HESSE", "Matrix inversion fails.");
    hesse_diagonal_fallback(s);
    return;
  }
  s.edm = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double z = 2.0 * p[static_cast<size_t>(i) * n + j];
      s.edm += s.grd[i] * z * s.grd[j];
      s.V(i, j) = s.V(j, i) = z;
    }
    const double pii = p[static_cast<size_t>(i) * n + i];
    s.V(i, i) = 2.0 * pii;
    s.edm += pii * s.grd[i] * s.grd[i];
  }
  if (s.print_level >= 1 && s.cov_status == kAccurate && s.itaur == 0)
    out(s, " COVARIANCE MATRIX CALCULATED SUCCESSFULLY");
}

// Minimum of F along start + lambda * step: at most 12 points, the first at lambda = 1, then
// parabolas (from the slope, later through three points); stops within 0.05 lambda.
static void line_search(State& s, const Fcn& f, const std::vector<double>& start, double fstart,
                        const std::vector<double>& step, double slope, double toler) {
  const int n = s.npar();
  constexpr int kMaxPoints = 12;
  constexpr double kSlambg = 5.0, kAlpha = 2.0;
  double overal = 1000.0, undral = -100.0;
  double fvmin = fstart, xvmin = 0;
  int npts = 1;
  double slamin = 0;
  for (int i = 0; i < n; ++i) {
    if (step[i] != 0) {
      const double ratio = std::fabs(start[i] / step[i]);
      if (slamin == 0 || ratio < slamin) slamin = ratio;
    }
    s.x[i] = start[i] + step[i];
  }
  if (slamin == 0) slamin = s.epsmac;
  slamin *= s.epsma2;
  std::vector<double> xpq, ypq;  // every point tried: lambda and F
  xpq.reserve(kMaxPoints + 1);
  ypq.reserve(kMaxPoints + 1);
  xpq.push_back(0.0);
  ypq.push_back(fstart);
  const double f1 = call_fcn(s, f, s.x.data());
  ++npts;
  xpq.push_back(1.0);
  ypq.push_back(f1);
  if (f1 < fstart) {
    fvmin = f1;
    xvmin = 1.0;
  }
  double slam = 1.0, toler8 = toler, slamax = kSlambg, flast = f1;
  double xvals[3], fvals[3], coeff[3];
  auto at = [&](double lambda) {
    for (int i = 0; i < n; ++i) s.x[i] = start[i] + lambda * step[i];
    return call_fcn(s, f, s.x.data());
  };
  // Two-point stage: parabola from the slope and the last point, cut back until F drops.
  bool done = false;
  for (;;) {
    const double denom = 2.0 * (flast - fstart - slope * slam) / (slam * slam);
    slam = 1.0;
    if (denom != 0) slam = -slope / denom;
    if (slam < 0) slam = slamax;
    if (slam > slamax) slam = slamax;
    if (slam < toler8) slam = toler8;
    if (slam < slamin || !std::isfinite(slam)) {
      done = true;
      break;
    }
    if (std::fabs(slam - 1.0) < toler8 && f1 < fstart) {
      done = true;
      break;
    }
    if (std::fabs(slam - 1.0) < toler8) slam = 1.0 + toler8;
    if (npts >= kMaxPoints) {
      done = true;
      break;
    }
    const double f2 = at(slam);
    ++npts;
    xpq.push_back(slam);
    ypq.push_back(f2);
    if (f2 < fvmin) {
      fvmin = f2;
      xvmin = slam;
    }
    if (fstart == fvmin) {
      flast = f2;
      toler8 = toler * slam;
      overal = slam - toler8;
      slamax = overal;
      continue;
    }
    // The start and the two latest points.
    xvals[0] = xpq[0];
    fvals[0] = ypq[0];
    xvals[1] = xpq[npts - 2];
    fvals[1] = ypq[npts - 2];
    xvals[2] = xpq[npts - 1];
    fvals[2] = ypq[npts - 1];
    break;
  }
  if (!done) {
    // Three-point stage.
    for (;;) {
      slamax = std::max(slamax, kAlpha * std::fabs(xvmin));
      parabola(xvals, fvals, coeff);
      if (coeff[2] <= 0) {
        const double slopem = 2.0 * coeff[2] * xvmin + coeff[1];
        slam = slopem <= 0 ? xvmin + slamax : xvmin - slamax;
      } else {
        slam = -coeff[1] / (2.0 * coeff[2]);
        if (slam > xvmin + slamax) slam = xvmin + slamax;
        if (slam < xvmin - slamax) slam = xvmin - slamax;
      }
      if (slam > 0) {
        if (slam > overal) slam = overal;
      } else if (slam < undral) {
        slam = undral;
      }
      bool stop = false;
      for (;;) {  // come back here when the step was cut
        const double toler9 = std::max(toler8, std::fabs(toler8 * slam));
        if (std::fabs(slam - xvals[0]) < toler9 || std::fabs(slam - xvals[1]) < toler9 ||
            std::fabs(slam - xvals[2]) < toler9 || !std::isfinite(slam) || npts >= kMaxPoints) {
          stop = true;
          break;
        }
        const double f3 = at(slam);
        ++npts;
        int nvmax = 0;
        if (fvals[1] > fvals[nvmax]) nvmax = 1;
        if (fvals[2] > fvals[nvmax]) nvmax = 2;
        if (!(f3 < fvals[nvmax])) {
          if (npts >= kMaxPoints) {
            stop = true;
            break;
          }
          if (slam > xvmin) overal = std::min(overal, slam - toler8);
          if (slam < xvmin) undral = std::max(undral, slam + toler8);
          slam = 0.5 * (slam + xvmin);
          continue;
        }
        xvals[nvmax] = slam;
        fvals[nvmax] = f3;
        if (f3 < fvmin) {
          fvmin = f3;
          xvmin = slam;
        } else {
          if (slam > xvmin) overal = std::min(overal, slam - toler8);
          if (slam < xvmin) undral = std::max(undral, slam + toler8);
        }
        break;
      }
      if (stop || npts >= kMaxPoints) break;
    }
  }
  s.amin = fvmin;
  for (int i = 0; i < n; ++i) {
    s.dirin[i] = step[i] * xvmin;
    s.x[i] = start[i] + s.dirin[i];
  }
  to_external(s, s.x.data());
  if (xvmin < 0) warn(s, 'D', "MNLINE", " LINE MINIMUM IN BACKWARDS DIRECTION");
  if (fvmin == fstart) warn(s, 'D', "MNLINE", " LINE SEARCH FINDS NO IMPROVEMENT ");
}

namespace {

// One MIGRAD run: where it stands and what it remembers between its steps. x0, g0 and f0 are
// the point, gradient and function value the current iteration started from.
class MigradRun {
 public:
  MigradRun(State& s, const Fcn& f)
      : s_(s),
        f_(f),
        n_(s.npar()),
        print_(s.print_level - 2 * s.itaur),
        nfcn_start_(s.nfcn),
        rhotol_(kEdmThreshold * s.apsi),
        x0_(n_),
        g0_(n_),
        step_(n_),
        vgam_(n_),
        u_(n_) {}

  Termination run();

 private:
  enum class Stage { kRestart, kStartMetric, kIterate, kDescend, kNoImprovement, kStop };

  Stage restart_from_hesse();
  Stage start_metric();
  Stage begin_iterations();
  Stage descend();
  Stage no_improvement();
  Stage stop(Termination why);
  Stage verify_convergence();

  void gradient();
  bool negative_g2_line_search();
  bool newton_step(double* slope);
  bool measure_change();
  void update_metric();
  void update_cov_status();

  State& s_;
  const Fcn& f_;
  const int n_;
  const int print_;  // print level, quieter while MINOS re-minimises
  const long nfcn_start_;
  const double rhotol_;  // the printed EDM threshold
  int restarts_ = 0;
  bool forced_posdef_ = false;  // the metric was forced positive-definite since the last step
  int negative_g2_searches_ = 0;
  Termination end_ = Termination::kFailed;
  std::vector<double> x0_, g0_, step_, vgam_, u_, vg_, gam_;
  double f0_ = 0;
  // Quantities of the last step, for the metric update.
  double gvg_ = 0, delgam_ = 0, gdgssq_ = 0;
};

Termination MigradRun::run() {
  s_.status = "INITIATE  ";
  s_.converged = -1;
  if (print_ >= 1)
    out(s_, " START MIGRAD MINIMIZATION.  STRATEGY" + fi(2, s_.istrat) +
                ".  CONVERGENCE WHEN EDM .LT." + fe(9, 2, rhotol_));
  Stage stage =
      (s_.istrat < 2 || s_.cov_status >= kAccurate) ? Stage::kStartMetric : Stage::kRestart;
  while (stage != Stage::kStop) {
    switch (stage) {
      case Stage::kRestart:
        stage = restart_from_hesse();
        break;
      case Stage::kStartMetric:
        stage = start_metric();
        break;
      case Stage::kIterate:
        stage = begin_iterations();
        break;
      case Stage::kDescend:
        stage = descend();
        break;
      case Stage::kNoImprovement:
        stage = no_improvement();
        break;
      case Stage::kStop:
        break;
    }
  }
  return end_;
}

// First derivatives at the current point, from FCN (IFLAG 2) or by differences.
void MigradRun::gradient() {
  to_external(s_, s_.x.data());
  if (s_.user_gradient) call_fcn(s_, f_, s_.x.data(), 2);
  derivatives(s_, f_);
}

// A restart: the metric from HESSE, unless restarts are used up.
MigradRun::Stage MigradRun::restart_from_hesse() {
  if (restarts_ > s_.istrat) return stop(Termination::kFailed);
  hesse(s_, f_);
  update_errors(s_);
  forced_posdef_ = false;
  return s_.cov_status >= kApproximate ? Stage::kIterate : Stage::kStartMetric;
}

// Without a metric, the diagonal one from the second derivatives, after a line search along
// the gradient wherever a second derivative is negative.
MigradRun::Stage MigradRun::start_metric() {
  gradient();
  if (s_.cov_status >= kApproximate) return Stage::kIterate;
  if (negative_g2_line_search()) return Stage::kStartMetric;  // gradient again from the new point
  std::fill(s_.v.begin(), s_.v.end(), 0.0);
  for (int i = 0; i < n_; ++i) {
    if (s_.g2[i] <= 0) s_.g2[i] = 1.0;
    s_.V(i, i) = 2.0 / s_.g2[i];
  }
  s_.dcovar = 1.0;
  return Stage::kIterate;
}

bool MigradRun::negative_g2_line_search() {
  if (++negative_g2_searches_ >= 2 * n_) return false;
  for (int i = 0; i < n_; ++i) {
    if (s_.g2[i] > 0) continue;
    std::fill(step_.begin(), step_.end(), 0.0);
    x0_ = s_.x;
    step_[i] = -std::copysign(s_.gstep[i], s_.grd[i]);
    const double slope = step_[i] * s_.grd[i];
    line_search(s_, f_, x0_, s_.amin, step_, slope, kLineTolerance);
    warn(s_, 'D', "MNMIGR", "Negative G2 line search");
    return true;
  }
  return false;
}

// The start of a run of iterations from the current point and metric.
MigradRun::Stage MigradRun::begin_iterations() {
  if (++restarts_ > s_.istrat + 1) return stop(Termination::kFailed);
  f0_ = s_.amin;
  g0_ = s_.grd;
  x0_ = s_.x;
  s_.edm = migrad_edm(s_, g0_, &vg_);
  if (s_.edm < 0) {
    warn(s_, 'W', "MIGRAD", "STARTING MATRIX NOT POS-DEFINITE.");
    s_.cov_status = kNoCov;
    s_.dcovar = 1.0;
    return Stage::kStartMetric;
  }
  if (s_.cov_status == kNoCov) s_.edm = kBigEdm;
  to_external(s_, s_.x.data());
  update_errors(s_);
  if (print_ >= 1) print_status(s_, 3);
  if (print_ >= 2) print_matrix(s_, 0);
  return Stage::kDescend;
}

// Iterations: Newton step, line search, gradient, metric update, until one of them ends the run.
MigradRun::Stage MigradRun::descend() {
  long iter = 0;
  for (;;) {
    if (s_.nfcn - nfcn_start_ >= s_.nfcnmx) {
      s_.call_limit = true;
      if (s_.print_level >= 0) out(s_, " CALL LIMIT EXCEEDED IN MIGRAD.");
      return stop(Termination::kCallLimit);
    }
    double slope = 0;
    if (!newton_step(&slope)) {
      warn(s_, 'D', "MIGRAD", " FIRST DERIVATIVES OF FCN ARE ALL ZERO");
      return verify_convergence();
    }
    if (!(slope < 0)) {
      warn(s_, 'D', "MIGRAD", " NEWTON STEP NOT DESCENT.");
      if (forced_posdef_ || !std::isfinite(slope)) return Stage::kRestart;
      force_posdef(s_);
      forced_posdef_ = true;
      continue;
    }
    line_search(s_, f_, x0_, f0_, step_, slope, kLineTolerance);
    if (s_.amin == f0_) return Stage::kNoImprovement;
    s_.from = "MIGRAD  ";
    s_.nfcnfr = nfcn_start_;
    s_.status = "PROGRESS  ";
    gradient();
    forced_posdef_ = false;
    if (!measure_change()) return stop(Termination::kNotPosDef);
    ++iter;
    ++s_.migrad_iterations;
    if (print_ >= 3 || (print_ == 2 && iter % 10 == 1)) {
      update_errors(s_);
      print_status(s_, 3);
    }
    if (gdgssq_ == 0) warn(s_, 'D', "MIGRAD", "NO CHANGE IN FIRST DERIVATIVES OVER LAST STEP");
    if (delgam_ < 0) warn(s_, 'D', "MIGRAD", "FIRST DERIVATIVES INCREASING ALONG SEARCH LINE");
    s_.status = "IMPROVEMNT";
    update_metric();
    if (print_ >= 3)
      out(s_, " RELATIVE CHANGE IN COV. MATRIX=" + ff(5, 1, s_.dcovar * 100.0) + "%");
    x0_ = s_.x;
    g0_ = s_.grd;
    f0_ = s_.amin;
    update_cov_status();
    if (s_.edm < kEdmConverged * rhotol_) return verify_convergence();
  }
}

// The step -V g / 2 and its slope g's; false when the gradient is zero.
bool MigradRun::newton_step(double* slope) {
  double gssq = 0, gdel = 0;
  times_v(s_, g0_, &vg_);
  for (int i = 0; i < n_; ++i) {
    gssq += g0_[i] * g0_[i];
    step_[i] = -0.5 * vg_[i];
    gdel += step_[i] * g0_[i];
  }
  *slope = gdel;
  return gssq != 0;
}

// The change of gradient over the step and the new EDM; where the metric is not positive
// there, it is forced positive-definite once; false when that does not help.
bool MigradRun::measure_change() {
  gam_.resize(n_);
  for (;;) {
    for (int i = 0; i < n_; ++i) gam_[i] = s_.grd[i] - g0_[i];
    times_v(s_, gam_, &vgam_);
    gvg_ = delgam_ = gdgssq_ = 0;
    for (int i = 0; i < n_; ++i) {
      vgam_[i] *= 0.5;
      gdgssq_ += gam_[i] * gam_[i];
      gvg_ += gam_[i] * vgam_[i];
      delgam_ += s_.dirin[i] * gam_[i];
    }
    s_.edm = migrad_edm(s_, s_.grd, &vg_);
    if (!(s_.edm < 0 || gvg_ <= 0)) return true;
    warn(s_, 'D', "MIGRAD", "NOT POS-DEF. EDM OR GVG NEGATIVE.");
    s_.status = "NOT POSDEF";
    if (forced_posdef_) return false;
    force_posdef(s_);
    forced_posdef_ = true;
  }
}

// Fletcher's switching update of V = 2 H^-1 from the step delta (dirin) and the gradient
// change gamma, with v = V gamma / 2:
//   V += 2 (delta delta' / delta'gamma - v v' / gamma'v)            (Davidon-Fletcher-Powell)
//      + 2 gamma'v u u', u = delta / delta'gamma - v / gamma'v      (BFGS, when delta'gamma >
//      gamma'v)
// and the covariance uncertainty c = (c + sum|dV| / sum|V|) / 2.
void MigradRun::update_metric() {
  const bool rank3 = delgam_ > gvg_;
  if (rank3)
    for (int i = 0; i < n_; ++i) u_[i] = s_.dirin[i] / delgam_ - vgam_[i] / gvg_;
  double dsum = 0, vsum = 0;
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j <= i; ++j) {
      double d = s_.dirin[i] * s_.dirin[j] / delgam_ - vgam_[i] * vgam_[j] / gvg_;
      if (rank3) d += u_[i] * u_[j] * gvg_;
      dsum += std::fabs(d);
      const double nvij = s_.V(i, j) + 2.0 * d;
      s_.V(i, j) = s_.V(j, i) = nvij;
      vsum += std::fabs(nvij);
    }
  s_.dcovar = 0.5 * (s_.dcovar + dsum / vsum);
}

void MigradRun::update_cov_status() {
  if (s_.cov_status == kNoCov && s_.dcovar < kCovBecomesApproximate) s_.cov_status = kApproximate;
  if (s_.cov_status == kAccurate && s_.dcovar > kCovStopsAccurate) s_.cov_status = kApproximate;
  if (s_.cov_status == kApproximate && s_.dcovar < kCovBecomesAccurate) s_.cov_status = kAccurate;
}

// A line without improvement: the point stands when EDM is small enough or at machine
// accuracy; otherwise a restart (strategy 0 turns into 1 for good).
MigradRun::Stage MigradRun::no_improvement() {
  if (print_ >= 1) out(s_, " MIGRAD FAILS TO FIND IMPROVEMENT");
  s_.x = x0_;
  to_external(s_, s_.x.data());
  if (s_.edm < rhotol_) return verify_convergence();
  if (s_.edm < std::fabs(s_.epsma2 * s_.amin)) {
    if (print_ >= 0) out(s_, " MACHINE ACCURACY LIMITS FURTHER IMPROVEMENT.");
    return verify_convergence();
  }
  if (s_.istrat < 1) {
    if (s_.print_level >= 0) out(s_, " MIGRAD FAILS WITH STRATEGY=0.   WILL TRY WITH STRATEGY=1.");
    s_.istrat = 1;
  }
  return Stage::kRestart;
}

MigradRun::Stage MigradRun::stop(Termination why) {
  end_ = why;
  s_.status = status_text(why);
  if (why == Termination::kConverged) {
    s_.converged = 1;
    return Stage::kStop;
  }
  if (print_ >= 0) out(s_, " MIGRAD TERMINATED WITHOUT CONVERGENCE.");
  if (s_.cov_status == kAccurate) s_.cov_status = kApproximate;
  s_.converged = -1;
  return Stage::kStop;
}

// Convergence, verified by HESSE as the strategy asks: its EDM must stay below the threshold.
MigradRun::Stage MigradRun::verify_convergence() {
  // Both messages belong to the normal printout (level 1), like the start message.
  if (print_ >= 1) {
    out(s_, "");
    out(s_, " MIGRAD MINIMIZATION HAS CONVERGED.");
  }
  if (s_.itaur == 0 && (s_.istrat >= 2 || (s_.istrat == 1 && s_.cov_status < kAccurate))) {
    if (s_.print_level >= 1) {
      out(s_, "");
      out(s_, " MIGRAD WILL VERIFY CONVERGENCE AND ERROR MATRIX.");
    }
    hesse(s_, f_);
    update_errors(s_);
    forced_posdef_ = false;
    if (s_.edm > rhotol_) return Stage::kIterate;
  }
  return stop(Termination::kConverged);
}

}  // namespace

Termination migrad(State& s, const Fcn& f) {
  if (!start_minimiser(s, f, "MIGRAD  ", "MIGRAD", 3)) return Termination::kNotStarted;
  const long nfcn_start = s.nfcn;
  const Termination end = MigradRun(s, f).run();
  s.from = "MIGRAD  ";
  s.nfcnfr = nfcn_start;
  to_external(s, s.x.data());
  update_errors(s);
  const int print = s.print_level - 2 * s.itaur;
  if (print >= 0) print_status(s, 3);
  if (print >= 1) print_matrix(s, 1);
  return end;
}

// A minimum and an accurate covariance before analysing errors: MIGRAD and HESSE as needed.
void ensure_covariance(State& s, const Fcn& f, const char* who) {
  if (s.converged < 1) {
    out(s, "");
    out(s, " FUNCTION MUST BE MINIMIZED BEFORE CALLING " + std::string(who));
    s.apsi = s.epsi;
    migrad(s, f);
  }
  if (s.cov_status < kAccurate) {
    hesse(s, f);
    if (s.cov_status < kApproximate) {
      warn(s, 'W', who, "NO ERROR MATRIX.  WILL IMPROVISE.");
      const int n = s.npar();
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) s.V(i, j) = 0;
        if (s.g2[i] <= 0) {
          double wint = s.werr[i];
          const double d = dxdi(s, i);
          wint = std::fabs(d) < 0.001 ? 0.01 : wint / std::fabs(d);
          s.g2[i] = s.up / (wint * wint);
        }
        s.V(i, i) = 2.0 / s.g2[i];
      }
      s.cov_status = kApproximate;
      s.dcovar = 1.0;
    } else {
      update_errors(s);
    }
  }
}

}  // namespace mn
