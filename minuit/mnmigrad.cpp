// MIGRAD (Fletcher's switching variable-metric method, Comput. J. 13 (1970) 317) and HESSE.
//
// MIGRAD stops when the estimated distance to the minimum, EDM = g'Vg/4 (1 + 3 c), falls below
// 1e-4 of the tolerance, after a line search finds no improvement while EDM is below 1e-3 of it
// (or below machine accuracy), or when the call limit is reached; the strategy decides whether
// HESSE verifies the result. HESSE evaluates the full second-derivative matrix by finite
// differences with steps aimed at a fixed function change.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

struct Tolerances {
  int cycles;
  double step_tol, grad_tol;
};

// Per strategy 0, 1, 2: gradient (MNDERI), HESSE diagonal, gradient refinement (MNHES1).
const Tolerances kGradient[3] = {{2, 0.5, 0.1}, {3, 0.3, 0.05}, {5, 0.1, 0.02}};
const Tolerances kHesse[3] = {{3, 0.5, 0.1}, {5, 0.3, 0.05}, {7, 0.1, 0.02}};
const Tolerances kRefine[3] = {{1, 0.5, 0.1}, {2, 0.3, 0.05}, {6, 0.1, 0.02}};
constexpr double kLineTolerance = 0.05;

const Tolerances& by_strategy(const Tolerances* table, int strategy) {
  return table[std::clamp(strategy, 0, 2)];
}

// Symmetric V times a vector.
void times_v(const State& s, const std::vector<double>& g, std::vector<double>* r) {
  const int n = s.npar();
  r->assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    const double* row = &s.v[static_cast<size_t>(i) * n];
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += row[j] * g[j];
    (*r)[i] = sum;
  }
}

// Exact parabola through three points: c0 + c1 x + c2 x^2, centred for accuracy.
void parabola(const double* xv, const double* fv, double* c) {
  const double xm = (xv[0] + xv[1] + xv[2]) / 3.0;
  const double x0 = xv[0] - xm, x1 = xv[1] - xm, x2 = xv[2] - xm;
  const double d01 = x0 - x1, d02 = x0 - x2, d12 = x1 - x2;
  if (d01 == 0 || d02 == 0 || d12 == 0) {
    c[0] = fv[0];
    c[1] = c[2] = 0;
    return;
  }
  const double a = (fv[0] / (d01 * d02)) - (fv[1] / (d01 * d12)) + (fv[2] / (d02 * d12));
  const double b = (fv[0] - fv[1]) / d01 - a * (x0 + x1);
  const double cc = fv[0] - a * x0 * x0 - b * x0;
  // Back to the uncentred variable.
  c[2] = a;
  c[1] = b - 2.0 * a * xm;
  c[0] = cc - b * xm + a * xm * xm;
}

}  // namespace

void first_call(State& s, const Fcn& f) {
  if (s.print_level >= 1) {
    out(s, "");
    out(s, " FIRST CALL TO USER FUNCTION AT NEW START POINT, WITH IFLAG=4.");
  }
  external_to_internal(s);
  s.amin = call_fcn(s, f, s.x.data());
  s.edm = kBigEdm;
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
  std::vector<double> xpq{0.0}, ypq{fstart};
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

void migrad(State& s, const Fcn& f) {
  const int n = s.npar();
  if (n <= 0) return;
  if (s.amin == kUndefined) first_call(s, f);
  s.from = "MIGRAD  ";
  s.nfcnfr = s.nfcn;
  if (!sane_start(s, "MIGRAD")) {
    if (s.print_level >= 0) print_status(s, 3);
    return;
  }
  const long nfcnmg = s.nfcn;
  s.status = "INITIATE  ";
  const int iswtr = s.print_level - 2 * s.itaur;
  const long npfn = s.nfcn;
  int nrstrt = 0, npsdf = 0, lined2 = 0;
  s.converged = -1;
  const double rhotol = 1.0e-3 * s.apsi;
  if (iswtr >= 1)
    out(s, " START MIGRAD MINIMIZATION.  STRATEGY" + fi(2, s.istrat) +
               ".  CONVERGENCE WHEN EDM .LT." + fe(9, 2, rhotol));
  std::vector<double> xxs(n), gs(n), step(n), vg(n), flnu(n), vgrd;
  enum Stage { kRestart, kGradient, kIterate, kLoop, kNoImprovement, kFailed, kConverged, kDone };
  Stage stage = (s.istrat < 2 || s.cov_status >= kAccurate) ? kGradient : kRestart;
  double fs = 0;
  auto user_gradient_call = [&]() {
    if (s.user_gradient) call_fcn(s, f, s.x.data(), 2);
  };
  while (stage != kDone) {
    switch (stage) {
      case kRestart:
        if (nrstrt > s.istrat) {
          s.status = "FAILED    ";
          s.converged = -1;
          stage = kFailed;
          break;
        }
        hesse(s, f);
        update_errors(s);
        npsdf = 0;
        stage = s.cov_status >= kApproximate ? kIterate : kGradient;
        break;
      case kGradient: {
        to_external(s, s.x.data());
        user_gradient_call();
        derivatives(s, f);
        if (s.cov_status >= kApproximate) {
          stage = kIterate;
          break;
        }
        // Where a second derivative is negative, a line search along the gradient first.
        bool searched = false;
        ++lined2;
        if (lined2 < 2 * n) {
          for (int i = 0; i < n && !searched; ++i) {
            if (s.g2[i] > 0) continue;
            std::fill(step.begin(), step.end(), 0.0);
            xxs = s.x;
            step[i] = -std::copysign(s.gstep[i], s.grd[i]);
            const double gdel = step[i] * s.grd[i];
            line_search(s, f, xxs, s.amin, step, gdel, kLineTolerance);
            warn(s, 'D', "MNMIGR", "Negative G2 line search");
            searched = true;
          }
        }
        if (searched) break;  // gradient again from the new point
        std::fill(s.v.begin(), s.v.end(), 0.0);
        for (int i = 0; i < n; ++i) {
          if (s.g2[i] <= 0) s.g2[i] = 1.0;
          s.V(i, i) = 2.0 / s.g2[i];
        }
        s.dcovar = 1.0;
        stage = kIterate;
        break;
      }
      case kIterate: {
        ++nrstrt;
        if (nrstrt > s.istrat + 1) {
          s.status = "FAILED    ";
          stage = kFailed;
          break;
        }
        fs = s.amin;
        gs = s.grd;
        xxs = s.x;
        s.edm = 0;
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < i; ++j) s.edm += gs[i] * s.V(i, j) * gs[j];
          s.edm += 0.5 * gs[i] * gs[i] * s.V(i, i);
        }
        s.edm *= 0.5 * (1.0 + 3.0 * s.dcovar);
        if (s.edm < 0) {
          warn(s, 'W', "MIGRAD", "STARTING MATRIX NOT POS-DEFINITE.");
          s.cov_status = kNoCov;
          s.dcovar = 1.0;
          stage = kGradient;
          break;
        }
        if (s.cov_status == kNoCov) s.edm = kBigEdm;
        to_external(s, s.x.data());
        update_errors(s);
        if (iswtr >= 1) print_status(s, 3);
        if (iswtr >= 2) print_matrix(s, 0);
        stage = kLoop;
        break;
      }
      case kLoop: {
        int iter = 0;
        stage = kDone;
        for (;;) {
          if (s.nfcn - npfn >= s.nfcnmx) {
            s.call_limit = true;
            if (s.print_level >= 0) out(s, " CALL LIMIT EXCEEDED IN MIGRAD.");
            s.status = "CALL LIMIT";
            stage = kFailed;
            break;
          }
          double gdel = 0, gssq = 0;
          times_v(s, gs, &vgrd);
          for (int i = 0; i < n; ++i) {
            gssq += gs[i] * gs[i];
            step[i] = -0.5 * vgrd[i];
            gdel += step[i] * gs[i];
          }
          if (gssq == 0) {
            warn(s, 'D', "MIGRAD", " FIRST DERIVATIVES OF FCN ARE ALL ZERO");
            stage = kConverged;
            break;
          }
          if (!(gdel < 0)) {
            warn(s, 'D', "MIGRAD", " NEWTON STEP NOT DESCENT.");
            if (npsdf == 1 || !std::isfinite(gdel)) {
              stage = kRestart;
              break;
            }
            force_posdef(s);
            npsdf = 1;
            continue;
          }
          line_search(s, f, xxs, fs, step, gdel, kLineTolerance);
          if (s.amin == fs) {
            stage = kNoImprovement;
            break;
          }
          s.from = "MIGRAD  ";
          s.nfcnfr = nfcnmg;
          s.status = "PROGRESS  ";
          to_external(s, s.x.data());
          user_gradient_call();
          derivatives(s, f);
          npsdf = 0;
          double gvg = 0, delgam = 0, gdgssq = 0;
          bool bad = false;
          for (;;) {
            std::vector<double> gam(n);
            for (int i = 0; i < n; ++i) gam[i] = s.grd[i] - gs[i];
            times_v(s, gam, &vg);
            times_v(s, s.grd, &vgrd);
            s.edm = 0;
            gvg = delgam = gdgssq = 0;
            for (int i = 0; i < n; ++i) {
              vg[i] *= 0.5;
              gdgssq += gam[i] * gam[i];
              gvg += gam[i] * vg[i];
              delgam += s.dirin[i] * gam[i];
              s.edm += s.grd[i] * vgrd[i] * 0.5;
            }
            s.edm *= 0.5 * (1.0 + 3.0 * s.dcovar);
            if (s.edm < 0 || gvg <= 0) {
              warn(s, 'D', "MIGRAD", "NOT POS-DEF. EDM OR GVG NEGATIVE.");
              s.status = "NOT POSDEF";
              if (npsdf == 1) {
                bad = true;
                break;
              }
              force_posdef(s);
              npsdf = 1;
              continue;
            }
            break;
          }
          if (bad) {
            stage = kFailed;
            break;
          }
          ++iter;
          ++s.migrad_iterations;
          if (iswtr >= 3 || (iswtr == 2 && iter % 10 == 1)) {
            update_errors(s);
            print_status(s, 3);
          }
          if (gdgssq == 0) warn(s, 'D', "MIGRAD", "NO CHANGE IN FIRST DERIVATIVES OVER LAST STEP");
          if (delgam < 0) warn(s, 'D', "MIGRAD", "FIRST DERIVATIVES INCREASING ALONG SEARCH LINE");
          s.status = "IMPROVEMNT";
          const bool rank3 = delgam > gvg;
          if (rank3)
            for (int i = 0; i < n; ++i) flnu[i] = s.dirin[i] / delgam - vg[i] / gvg;
          double dsum = 0, vsum = 0;
          for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
              double d = s.dirin[i] * s.dirin[j] / delgam - vg[i] * vg[j] / gvg;
              if (rank3) d += flnu[i] * flnu[j] * gvg;
              dsum += std::fabs(d);
              const double nvij = s.V(i, j) + 2.0 * d;
              s.V(i, j) = s.V(j, i) = nvij;
              vsum += std::fabs(nvij);
            }
          s.dcovar = 0.5 * (s.dcovar + dsum / vsum);
          if (iswtr >= 3)
            out(s, " RELATIVE CHANGE IN COV. MATRIX=" + ff(5, 1, s.dcovar * 100.0) + "%");
          xxs = s.x;
          gs = s.grd;
          fs = s.amin;
          if (s.cov_status == kNoCov && s.dcovar < 0.5) s.cov_status = kApproximate;
          if (s.cov_status == kAccurate && s.dcovar > 0.1) s.cov_status = kApproximate;
          if (s.cov_status == kApproximate && s.dcovar < 0.05) s.cov_status = kAccurate;
          if (s.edm < 0.1 * rhotol) {
            stage = kConverged;
            break;
          }
        }
        break;
      }
      case kNoImprovement:
        if (iswtr >= 1) out(s, " MIGRAD FAILS TO FIND IMPROVEMENT");
        s.x = xxs;
        to_external(s, s.x.data());
        if (s.edm < rhotol) {
          stage = kConverged;
          break;
        }
        if (s.edm < std::fabs(s.epsma2 * s.amin)) {
          if (iswtr >= 0) out(s, " MACHINE ACCURACY LIMITS FURTHER IMPROVEMENT.");
          stage = kConverged;
          break;
        }
        if (s.istrat < 1) {
          if (s.print_level >= 0)
            out(s, " MIGRAD FAILS WITH STRATEGY=0.   WILL TRY WITH STRATEGY=1.");
          s.istrat = 1;
        }
        stage = kRestart;
        break;
      case kFailed:
        if (iswtr >= 0) out(s, " MIGRAD TERMINATED WITHOUT CONVERGENCE.");
        if (s.cov_status == kAccurate) s.cov_status = kApproximate;
        s.converged = -1;
        stage = kDone;
        break;
      case kConverged:
        // Both messages belong to the normal printout (level 1), like the start message.
        if (iswtr >= 1) {
          out(s, "");
          out(s, " MIGRAD MINIMIZATION HAS CONVERGED.");
        }
        if (s.itaur == 0 && (s.istrat >= 2 || (s.istrat == 1 && s.cov_status < kAccurate))) {
          if (s.print_level >= 1) {
            out(s, "");
            out(s, " MIGRAD WILL VERIFY CONVERGENCE AND ERROR MATRIX.");
          }
          hesse(s, f);
          update_errors(s);
          npsdf = 0;
          if (s.edm > rhotol) {
            stage = kIterate;
            break;
          }
        }
        s.status = "CONVERGED ";
        s.converged = 1;
        stage = kDone;
        break;
      case kDone:
        break;
    }
  }
  s.from = "MIGRAD  ";
  s.nfcnfr = nfcnmg;
  to_external(s, s.x.data());
  update_errors(s);
  if (iswtr >= 0) print_status(s, 3);
  if (iswtr >= 1) print_matrix(s, 1);
}

}  // namespace mn
