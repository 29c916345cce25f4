// The function along one parameter and in the plane of two: SCAN, CONTOUR and MNCONTOUR, with
// the character plot they print.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

// A character plot of points (x, y): columns for x, rows for y (highest at the top); the
// characters are the points' own, later points overwrite earlier ones except the marked best.
static void character_plot(State& s, const std::vector<double>& xs, const std::vector<double>& ys,
                           const std::vector<char>& cs) {
  // The terminal page of 80 by 30 gives a plot of 60 by 20, the batch page of 120 by 56 one of 100
  // by 40.
  const int width = std::max(s.page_width - 20, 20);
  const int height = std::clamp(s.page_lines - 10, 10, 40);
  // The first point starts the ranges without a check, so callers must pass at least one point and
  // put a finite one first.
  double xmin = xs[0], xmax = xs[0], ymin = ys[0], ymax = ys[0];
  for (size_t k = 0; k < xs.size(); ++k) {
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) continue;
    xmin = std::min(xmin, xs[k]), xmax = std::max(xmax, xs[k]);
    ymin = std::min(ymin, ys[k]), ymax = std::max(ymax, ys[k]);
  }
  // A flat range is widened by 1 on each side, which avoids dividing by zero and centres the
  // points: y = 3 throughout gives 2 to 4.
  if (xmax == xmin) xmax = xmin + 1, xmin -= 1;
  if (ymax == ymin) ymax = ymin + 1, ymin -= 1;
  std::vector<std::string> rows(height, std::string(width, ' '));
  for (size_t k = 0; k < xs.size(); ++k) {
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) continue;
    // Scaling by width - 1 puts xmin in column 0 and xmax in the last one. Rows count down from
    // ymax.
    const int col = static_cast<int>(std::lround((xs[k] - xmin) / (xmax - xmin) * (width - 1)));
    const int row = static_cast<int>(std::lround((ymax - ys[k]) / (ymax - ymin) * (height - 1)));
    char& cell = rows[std::clamp(row, 0, height - 1)][std::clamp(col, 0, width - 1)];
    if (cell != 'X') cell = cs[k];
  }
  for (int r = 0; r < height; ++r) {
    const double yv = ymax - (ymax - ymin) * r / (height - 1);
    const std::string label = r % 5 == 0 ? fg(14, 4, yv) : std::string(14, ' ');
    out(s, " " + label + " ..:" + rows[r]);
  }
  std::string axis = std::string(19, ' ');
  std::string ticks = std::string(15, ' ');
  for (int c = 0; c < width; c += 10) {
    axis += std::string(c == 0 ? 0 : 9, '.') + "I";
    ticks += fg(10, 3, xmin + (xmax - xmin) * c / (width - 1));
  }
  out(s, axis);
  out(s, ticks);
}

// SCAN: F along one parameter (or each in turn) with the others fixed, plotted; a better point
// found is kept.
void scan(State& s, const Fcn& f) {
  const double xlreq = std::min(s.word7[2], s.word7[3]);
  const double xhreq = std::max(s.word7[2], s.word7[3]);
  int ncall = int_or_default(s.word7[1] + 0.01);
  // At least two points are needed, because the step divides by ncall - 1.
  if (ncall <= 1) ncall = 41;
  if (ncall > 101) ncall = 101;
  // amin is the value to beat and also the height of the first plotted point, so it must be known.
  if (s.amin == kUndefined) first_call(s, f);
  const int iparwd = int_or_default(s.word7[0] + 0.1);
  s.status = "NO CHANGE ";
  // A parameter number of 0 walks through them all, passing over those not variable; a positive
  // one ends the loop after its single turn.
  for (int ipar = std::max(iparwd, 1); ipar <= s.nu; ++ipar) {
    const int k = ipar - 1;
    const int iint = s.par[k].internal;
    if (iint < 0) {
      if (iparwd > 0) break;
      continue;
    }
    double ubest = s.u[k];
    std::vector<double> xs = {ubest}, ys = {s.amin};
    std::vector<char> cs = {'X'};
    double unext, step;
    const Parameter& p = s.par[k];
    if (p.kind != kLimited) {
      double xl = xlreq, xh = xhreq;
      // Equal bounds mean that no range was asked for, and two errors on either side are used. At
      // 3 with error 0.5 this is 2 to 4, and 41 points give a step of 0.05.
      if (xl == xh) xl = ubest - 2.0 * s.werr[iint], xh = ubest + 2.0 * s.werr[iint];
      unext = xl;
      step = (xh - xl) / (ncall - 1);
    } else {
      double xl = p.lower, xh = p.upper;
      // The request is cut to the parameter's limits: 8 to 15 within 0 to 10 leaves 8 to 10. If
      // nothing remains, the next test reports it.
      if (xlreq != xhreq) xl = std::max(xlreq, p.lower), xh = std::min(xhreq, p.upper);
      if (xl >= xh) {
        out(s, " REQUESTED RANGE OUTSIDE LIMITS FOR PARAMETER  " + fi(3, ipar));
        out(s, "");
        if (iparwd > 0) break;
        continue;
      }
      unext = xl;
      step = (xh - xl) / (ncall - 1);
    }
    for (int c = 0; c < ncall; ++c) {
      // Written straight into u, with a null xint below so that x does not overwrite it. x is
      // brought up to date after the loop.
      s.u[k] = unext;
      const double fnext = call_fcn(s, f, nullptr);
      xs.push_back(unext);
      ys.push_back(fnext);
      cs.push_back('*');
      // A NaN fails this comparison, so it cannot become the best point.
      if (fnext < s.amin) {
        s.amin = fnext;
        ubest = unext;
        s.status = "IMPROVED  ";
      }
      unext += step;
    }
    // u still holds the last scanned value. Putting back the best one before the conversion lets
    // the scan of the next parameter start from the improved point.
    s.u[k] = ubest;
    external_to_internal(s);
    if (s.print_level >= 0) {
      out(s, "");
      out(s, " SCAN OF PARAMETER NO." + fi(3, ipar) + ",  " + p.name);
      character_plot(s, xs, ys, cs);
    }
    if (iparwd > 0) break;
  }
  // Level 0, because the amin just found must survive; only MINOS errors and global correlations
  // of the old point go.
  if (s.status == "IMPROVED  ") reset(s, 0);
  if (s.print_level >= 0) print_status(s, 5);
}

// Checks the two parameters of a contour; their internal numbers, or -1 with MINUIT's message.
static bool contour_pair(State& s, int ke1, int ke2, int* i1, int* i2) {
  *i1 = *i2 = -1;
  // Numbers count from 1. One out of range leaves -1, and a fixed or constant parameter gives a
  // negative number too, so the single test below covers both.
  if (ke1 >= 1 && ke1 <= s.nu) *i1 = s.par[ke1 - 1].internal;
  if (ke2 >= 1 && ke2 <= s.nu) *i2 = s.par[ke2 - 1].internal;
  if (*i1 < 0 || *i2 < 0 || ke1 == ke2) {
    out(s, " PARAMETERS" + fi(4, ke1) + fi(4, ke2) + " ARE NOT TWO DIFFERENT VARIABLE PARAMETERS.");
    out(s, " CANNOT MAKE CONTOUR.");
    return false;
  }
  return true;
}

// CONTOUR: F on a grid of ngrid x ngrid over +-devs sigma of two parameters (the others at their
// current values); each cell shows the number of sigmas, sqrt((F - Fmin) / UP), where it changes.
int contour_plot(State& s, const Fcn& f, int ke1, int ke2) {
  int i1, i2;
  if (!contour_pair(s, ke1, ke2, &i1, &i2)) return 1;
  if (s.amin == kUndefined) first_call(s, f);
  double devs = s.word7[2];
  // The negation makes a NaN fall back to 2 as well as zero or a negative number.
  if (!(devs > 0)) devs = 2.0;
  int ngrid = int_or_default(s.word7[3]);
  if (ngrid <= 0) ngrid = 25;
  // No fewer than 2, since the grid steps divide by ngrid - 1. An 80-column page allows up to 58.
  ngrid = std::clamp(ngrid, 2, std::min(s.page_width - 22, 100));
  const int k1 = ke1 - 1, k2 = ke2 - 1;
  const double u1 = s.u[k1], u2 = s.u[k2];
  // Without a positive error the range would shrink to nothing and the scaling to columns and rows
  // would divide by zero.
  const double e1 = s.werr[i1] > 0 ? s.werr[i1] : 1.0, e2 = s.werr[i2] > 0 ? s.werr[i2] : 1.0;
  double x1lo = u1 - devs * e1, x1hi = u1 + devs * e1;
  double x2lo = u2 - devs * e2, x2hi = u2 + devs * e2;
  // Clipping keeps the function from being called outside the limits; the current point is then no
  // longer in the middle of the picture.
  if (s.par[k1].kind == kLimited)
    x1lo = std::max(x1lo, s.par[k1].lower), x1hi = std::min(x1hi, s.par[k1].upper);
  if (s.par[k2].kind == kLimited)
    x2lo = std::max(x2lo, s.par[k2].lower), x2hi = std::min(x2hi, s.par[k2].upper);
  const char* labels = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::vector<int>> level(ngrid, std::vector<int>(ngrid));
  for (int r = 0; r < ngrid; ++r)
    for (int c = 0; c < ngrid; ++c) {
      s.u[k1] = x1lo + (x1hi - x1lo) * c / (ngrid - 1);
      // Row 0 takes the highest value of the second parameter, because rows are printed from the
      // top down.
      s.u[k2] = x2hi - (x2hi - x2lo) * r / (ngrid - 1);
      const double fv = call_fcn(s, f, nullptr);
      const double nsig = std::sqrt(std::max(fv - s.amin, 0.0) / s.up);
      // An F of amin + 4 * up gives level 2, and anything below amin counts as 0. Level 35 is the
      // last label, Z, and also stands for values that are not finite.
      level[r][c] = std::isfinite(nsig) ? static_cast<int>(std::min(nsig, 35.0)) : 35;
    }
  // The grid wrote only to u, so the current point can be restored from u1, u2 and the untouched
  // x.
  s.u[k1] = u1;
  s.u[k2] = u2;
  to_external(s, s.x.data());
  const int cmin = static_cast<int>(std::lround((u1 - x1lo) / (x1hi - x1lo) * (ngrid - 1)));
  const int rmin = static_cast<int>(std::lround((x2hi - u2) / (x2hi - x2lo) * (ngrid - 1)));
  if (s.print_level >= 0) {
    out(s, "");
    out(s, std::string(10, ' ') + "CONTOUR OF FCN IN THE SIGMA UNITS OF PARAMETERS" + fi(3, ke1) +
               " (HORIZONTAL) AND" + fi(3, ke2) + " (VERTICAL)");
    out(s, "");
    for (int r = 0; r < ngrid; ++r) {
      std::string row(ngrid, ' ');
      for (int c = 0; c < ngrid; ++c) {
        // Comparing only with the left and upper neighbours draws each border once. Levels 0 0 1 1
        // 2 in the top row print as two blanks, 1, a blank and 2.
        const bool edge =
            (c > 0 && level[r][c - 1] != level[r][c]) || (r > 0 && level[r - 1][c] != level[r][c]);
        if (edge) row[c] = labels[level[r][c]];
      }
      if (r == rmin && cmin >= 0 && cmin < ngrid) row[cmin] = 'X';
      const std::string label =
          r % 5 == 0 ? fg(14, 4, x2hi - (x2hi - x2lo) * r / (ngrid - 1)) : std::string(14, ' ');
      out(s, " " + label + " I" + row + "I");
    }
    std::string ticks = std::string(10, ' ');
    for (int c = 0; c < ngrid; c += 10) ticks += fg(10, 3, x1lo + (x1hi - x1lo) * c / (ngrid - 1));
    out(s, std::string(16, ' ') + "I" + std::string(ngrid, '-') + "I");
    out(s, ticks);
    out(s, std::string(16, ' ') + "ONE COLUMN=" + fe(12, 5, (x1hi - x1lo) / (ngrid - 1)) +
               "   ONE ROW=" + fe(12, 5, (x2hi - x2lo) / (ngrid - 1)));
  }
  return 0;
}

// MNCONTOUR: points of the contour F = Fmin + UP in the plane of two parameters, F minimised over
// the others at each; returns the number of points found, -1 for unusable parameters.
int contour_points(State& s, const Fcn& f, int ke1, int ke2, int npts, std::vector<double>* xs,
                   std::vector<double>* ys) {
  int i1, i2;
  // Cleared before the check, so the caller also gets empty lists with a return of -1.
  xs->clear();
  ys->clear();
  if (!contour_pair(s, ke1, ke2, &i1, &i2)) return -1;
  ensure_covariance(s, f, "MNContour");
  const int k1 = ke1 - 1, k2 = ke2 - 1;
  const int isw2 = s.cov_status, istrav = s.istrat;
  const double abest = s.amin, dc = s.dcovar;
  // Taken after ensure_covariance(), which may move the fit, and before the two parameters are
  // fixed, so that restoring brings back the full set.
  const FitSnapshot saved(s);
  const std::vector<double>& werr = saved.werr;
  const double u1 = s.u[k1], u2 = s.u[k2];
  const double e1 = werr[i1], e2 = werr[i2];
  // Has to be read now: fixing removes both rows from V and shifts the others.
  const double rho = s.V(i1, i2) / std::sqrt(std::fabs(s.V(i1, i1) * s.V(i2, i2)));
  // Fix both (the higher internal number first, so that the lower keeps its place).
  fix_internal(s, std::max(i1, i2));
  fix_internal(s, std::min(i1, i2));
  // Common starting point for the minimisations below. The matrix is the one fix_internal() has
  // already reduced to the remaining parameters.
  const std::vector<double> xrest = s.x, vfix = s.v;
  s.itaur = 1;
  s.istrat = std::max(istrav - 1, 0);
  // An absolute count for the whole contour; value_at() hands migrad only what is left of it, but
  // at least one call.
  const long nlimit = s.nfcn + s.nfcnmx;
  auto value_at = [&](double a, double b) {
    s.u[k1] = a;
    s.u[k2] = b;
    // Starting afresh each time keeps a poor result at one point from spoiling the next.
    s.x = xrest;
    // With only the two parameters variable there is nothing left to minimise, and one call is the
    // answer.
    if (s.npar() == 0) return call_fcn(s, f, nullptr);
    s.amin = call_fcn(s, f, s.x.data());
    s.v = vfix;
    s.cov_status = isw2;
    s.dcovar = dc;
    s.nfcnmx = std::max(nlimit - s.nfcn, 1L);
    migrad(s, f);
    return s.amin;
  };
  bool new_minimum = false;
  for (int k = 0; k < npts && s.nfcn < nlimit; ++k) {
    // Directions spread round the error ellipse.
    const double phi = 2.0 * M_PI * k / npts;
    const double c = std::cos(phi), sn = std::sin(phi);
    // The correlation tilts the ellipse. With rho = 0.6, phi = 0 gives (e1, 0.6 e2) and phi = 90
    // degrees gives (0, 0.8 e2). The maximum guards the root against a rho rounded beyond 1.
    const double dx = e1 * c, dy = e2 * (rho * c + std::sqrt(std::max(1 - rho * rho, 0.0)) * sn);
    // t scales the step along the direction, and t = 1 is the answer for a parabola. The minimum
    // itself, t = 0 with g = 0, serves as the first secant point.
    double t = 1.0, tprev = 0, gprev = 0;
    for (int it = 0; it < 15 && s.nfcn < nlimit; ++it) {
      double a = u1 + t * dx, b = u2 + t * dy;
      const Parameter& p1 = s.par[k1];
      const Parameter& p2 = s.par[k2];
      // A direction that leaves the limits is given up without a point, one reason why fewer than
      // npts may be found.
      if ((p1.kind == kLimited && (a < p1.lower || a > p1.upper)) ||
          (p2.kind == kLimited && (b < p2.lower || b > p2.upper)))
        break;
      const double fv = value_at(a, b);
      // A value clearly below the old minimum makes the contour meaningless, so the outer loop
      // stops too. The margin of 0.01 up ignores numerical noise.
      if (fv < abest - 0.01 * s.up) {
        new_minimum = true;
        break;
      }
      if (!std::isfinite(fv)) break;
      if (std::fabs(fv - abest - s.up) < 0.01 * s.up) {
        xs->push_back(a);
        ys->push_back(b);
        break;
      }
      const double g = std::sqrt(std::max(fv - abest, 0.0));
      // Secant step on the root of F - Fmin, which is linear in t for a parabola. With up = 1,
      // finding F - Fmin = 4 at t = 1 gives g = 2 and next = 1 - 1 * 1 / 2 = 0.5, exactly right
      // there.
      double next = g != gprev ? t + (std::sqrt(s.up) - g) * (t - tprev) / (g - gprev) : 2 * t;
      // Negative, tiny or NaN steps become a halving, and growth is held to a factor of 4 below,
      // so that one odd value cannot throw the search far away.
      if (!(next > 0.05 * t)) next = 0.5 * t;
      tprev = t, gprev = g;
      t = std::min(next, 4.0 * t);
    }
    if (new_minimum) break;
  }
  // Each call frees the parameter fixed last, so two undo the two fixings. itaur is still 1 here,
  // which keeps their messages quiet at print level 1.
  release(s, 1);
  release(s, 1);
  s.itaur = 0;
  s.istrat = istrav;
  if (new_minimum) {
    // The lower point is kept instead of the snapshot, and the covariance of the old minimum is
    // declared void.
    external_to_internal(s);
    s.cov_status = kNoCov;
    s.edm = kBigEdm;
    s.new_minimum = true;
    out(s, " MNCONTOUR HAS FOUND A NEW MINIMUM.");
  } else {
    s.u[k1] = u1;
    s.u[k2] = u2;
    saved.restore(s);
  }
  const int found = static_cast<int>(xs->size());
  if (s.print_level >= 0 && found > 0) {
    std::vector<double> px(*xs), py(*ys);
    std::vector<char> pc(px.size());
    // The characters repeat after 35 points, so the 36th is again 1. The listing below numbers
    // them without repeats.
    for (size_t k = 0; k < px.size(); ++k) pc[k] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k % 35];
    // The centre goes in last, so its X takes the cell even where a contour point already lies.
    px.push_back(u1), py.push_back(u2), pc.push_back('X');
    out(s, "");
    character_plot(s, px, py, pc);
    out(s, std::string(20, ' ') + "Y-AXIS: PARAMETER" + fi(3, ke2) + "  " + s.par[k2].name);
    out(s, std::string(20, ' ') + "X-AXIS: PARAMETER" + fi(3, ke1) + "  " + s.par[k1].name);
    out(s, std::string(9, ' ') + fi(3, found) + " POINTS ON CONTOUR.   FMIN=" + fe(13, 5, abest) +
               "   ERRDEF=" + fg(11, 3, s.up));
    for (int k = 0; k < found; ++k)
      out(s, " " + fi(5, k + 1L) + fe(14, 5, (*xs)[k]) + fe(14, 5, (*ys)[k]));
  }
  if (found < npts)
    out(s, " MNCONTOUR CALL LIMIT OR NO CROSSING: ONLY" + fi(4, found) + " POINTS FOUND.");
  return found;
}

}  // namespace mn
