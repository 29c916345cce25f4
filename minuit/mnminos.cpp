// MINOS: asymmetric errors from the points where the minimum over the other parameters of F
// reaches Fmin + UP.
//
// Per parameter and side: the parameter is fixed at +-1 sigma (the others predicted from the
// covariance), every trial re-minimised by MIGRAD at strategy - 1 and tolerance 0.05 UP; the
// crossing is found from at most 15 points and accepted within 0.01 UP. A limit in the way gives
// "at limit", a point lower than the minimum by more than 0.01 UP a new minimum.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

constexpr int kMaxCrossingPoints = 15;

enum Crossing { kFound = 0, kAtLimit = 1, kCallLimit = 2, kNoCrossing = 3, kNewMinimum = 4 };

struct Pass {
  int ilax;                  // external parameter (0-based), fixed during the pass
  double ut;                 // its value at the minimum
  double delu;               // the first step, +-1 sigma clipped to the limits
  double lower, upper;       // the range it may take
  std::vector<double> xt;    // the minimum (internal values of the others)
  std::vector<double> dev;   // the others' change for a change of delu
  std::vector<double> vfix;  // the covariance of the others, the start of each re-minimisation
  int cov_status;
  double dcovar;
  double abest;
  long nlimit;
};

// F minimised over the others with the parameter at ut + t * delu.
double minimum_at(State& s, const Fcn& f, const Pass& p, double t) {
  s.u[p.ilax] = p.ut + t * p.delu;
  const int n = s.npar();
  for (int i = 0; i < n; ++i) s.x[i] = p.xt[i] + t * p.dev[i];
  if (n == 0) return call_fcn(s, f, nullptr);
  s.amin = call_fcn(s, f, s.x.data());
  s.v = p.vfix;
  s.cov_status = p.cov_status;
  s.dcovar = p.dcovar;
  s.converged = 0;
  s.nfcnmx = std::max(p.nlimit - s.nfcn, 1L);
  migrad(s, f);
  return s.amin;
}

// The t > 0 where the minimum over the others reaches aim: secant steps on sqrt(F - Fbest),
// which is close to linear in t for a parabolic F.
Crossing find_crossing(State& s, const Fcn& f, const Pass& p, double up, double* t_out) {
  const double aim = p.abest + up;
  const double tmax = std::fabs((p.delu > 0 ? p.upper - p.ut : p.ut - p.lower) / p.delu);
  std::vector<double> ts, gs;
  double t = 1.0;
  for (int k = 0; k < kMaxCrossingPoints; ++k) {
    if (s.nfcn >= p.nlimit) return kCallLimit;
    const double fv = minimum_at(s, f, p, t);
    if (fv < p.abest - 0.01 * up) return kNewMinimum;
    if (std::fabs(fv - aim) < 0.01 * up) {
      *t_out = t;
      return kFound;
    }
    if (!std::isfinite(fv)) return kNoCrossing;
    if (t >= tmax && fv < aim) return kAtLimit;
    ts.push_back(t);
    gs.push_back(std::sqrt(std::max(fv - p.abest, 0.0)));
    const double target = std::sqrt(up);
    double next;
    const size_t m = ts.size();
    if (m == 1 || gs[m - 1] == gs[m - 2]) {
      next = gs[m - 1] > 0 ? t * target / gs[m - 1] : 2.0 * t;
    } else {
      next = ts[m - 1] + (target - gs[m - 1]) * (ts[m - 1] - ts[m - 2]) / (gs[m - 1] - gs[m - 2]);
    }
    if (!(next > 0.05 * t)) next = 0.5 * t;  // keep to the chosen side of the minimum
    next = std::min(next, 4.0 * t);
    t = std::min(next, tmax);
  }
  return kNoCrossing;
}

void one_parameter(State& s, const Fcn& f, int ilax) {
  const int it = s.par[ilax].internal;
  const int mpar = s.npar();
  const int isw2 = s.cov_status, istrav = s.istrat;
  const double dc = s.dcovar, abest = s.amin, up = s.up;
  const long nfmxin = s.nfcnmx;
  const FitSnapshot saved(s);
  const std::vector<double>& xt = saved.x;
  const std::vector<double>& werr = saved.werr;
  Parameter& par = s.par[ilax];
  par.eplus = par.eminus = 0;
  to_external(s, xt.data());
  const double ut = s.u[ilax];
  double lower = par.lower, upper = par.upper;
  if (par.kind != kLimited) {
    lower = ut - 100.0 * werr[it];
    upper = ut + 100.0 * werr[it];
  }
  // The others' shift for a one-sigma change: their covariance with this one.
  std::vector<double> dev1;
  const double vii = s.V(it, it);
  for (int i = 0; i < mpar; ++i)
    if (i != it) dev1.push_back(vii > 0 ? s.V(it, i) * std::sqrt(up / vii) : 0.0);
  fix_internal(s, it);
  const std::vector<double> vfix = s.v;
  s.itaur = 1;
  bool new_minimum = false;
  for (int side = 0; side < 2 && !new_minimum; ++side) {
    const double sig = side == 0 ? 1.0 : -1.0;
    const char* csig = side == 0 ? "POSI" : "NEGA";
    if (s.print_level > 1) {
      out(s, "");
      out(s, " DETERMINATION OF " + std::string(csig) + "TIVE MINOS ERROR FOR PARAMETER" +
                 fi(3, ilax + 1L) + "  " + par.name);
    }
    s.istrat = std::max(istrav - 1, 0);
    Pass p;
    p.ilax = ilax;
    p.ut = ut;
    p.lower = lower;
    p.upper = upper;
    const double target = std::clamp(ut + sig * werr[it], lower, upper);
    p.delu = target - ut;
    p.xt.assign(xt.begin(), xt.end());
    p.xt.erase(p.xt.begin() + it);
    p.dev = dev1;
    const double fac = werr[it] > 0 ? p.delu / werr[it] : 0.0;
    for (double& d : p.dev) d *= fac;
    p.vfix = vfix;
    p.cov_status = isw2;
    p.dcovar = dc;
    p.abest = abest;
    p.nlimit = s.nfcn + nfmxin;
    double eros = 0;
    Crossing result = kAtLimit;
    double t = 0;
    if (std::fabs(p.delu) / (std::fabs(ut) + std::fabs(target)) >= s.epsmac)
      result = find_crossing(s, f, p, up, &t);
    switch (result) {
      case kFound:
        eros = t * p.delu;
        if (s.print_level > 1)
          out(s, "         THE " + std::string(csig) + "TIVE MINOS ERROR OF PARAMETER" +
                     fi(3, ilax + 1L) + ", " + par.name + ", IS " + fe(12, 4, eros));
        break;
      case kAtLimit:
        if (s.print_level >= 1)
          out(s, "     THE " + std::string(csig) + "TIVE MINOS ERROR OF PARAMETER" +
                     fi(3, ilax + 1L) + ", " + par.name + ", EXCEEDS ITS LIMIT.");
        eros = kUndefined;
        break;
      case kCallLimit:
        if (s.print_level >= 1)
          out(s, "         THE " + std::string(csig) + "TIVE MINOS ERROR" + fi(4, ilax + 1L) +
                     " REQUIRES MORE THAN" + fi(5, nfmxin) + " FUNCTION CALLS.");
        s.call_limit = true;
        break;
      case kNoCrossing:
        if (s.print_level >= 1)
          out(s, std::string(25, ' ') + csig + "TIVE MINOS ERROR NOT CALCULATED FOR PARAMETER" +
                     fi(4, ilax + 1L));
        break;
      case kNewMinimum:
        new_minimum = true;
        break;
    }
    if (s.print_level > 1) out(s, "     " + std::string(74, '*'));
    if (side == 0)
      par.eplus = eros;
    else
      par.eminus = eros;
  }
  if (new_minimum) {
    // Keep the better point: every parameter where it was found, the covariance forgotten.
    const double sav = s.u[ilax];
    release(s, 1);
    s.u[ilax] = sav;
    external_to_internal(s);
    s.new_minimum = true;
    s.cov_status = kNoCov;
    s.dcovar = 1.0;
    s.converged = 0;
    s.edm = kBigEdm;
  } else {
    release(s, 1);
    saved.restore(s);
  }
  s.itaur = 0;
  s.nfcnmx = nfmxin;
  s.istrat = istrav;
}

}  // namespace

void minos(State& s, const Fcn& f) {
  const int n = s.npar();
  s.new_minimum = false;
  if (n <= 0) {
    out(s, " THERE ARE NO MINOS ERRORS TO CALCULATE.");
    return;
  }
  const long nfcnmi = s.nfcn;
  // The parameters asked for (external numbers after the call limit), or all variable ones.
  std::vector<int> wanted;
  if (truncate_to_long(s.word7[1]) == 0) {
    wanted = s.ext;
  } else {
    for (int k = 1; k <= 6; ++k) {
      const double w = s.word7[k];
      if (!(w >= 1 && w <= kMaxExt)) {
        if (w != 0 || !std::isfinite(w))
          out(s, " PARAMETER NUMBER " + fi(5, truncate_to_long(w)) + " NOT VARIABLE. IGNORED.");
        if (w == 0) break;
        continue;
      }
      const int ilax = static_cast<int>(w) - 1;
      if (ilax < s.nu && s.par[ilax].internal >= 0)
        wanted.push_back(ilax);
      else
        out(s, " PARAMETER NUMBER " + fi(5, ilax + 1L) + " NOT VARIABLE. IGNORED.");
    }
  }
  int good = 0, bad = 0;
  for (int ilax : wanted) {
    if (s.par[ilax].internal < 0) continue;
    one_parameter(s, f, ilax);
    if (s.new_minimum) {
      s.from = "MINOS   ";
      s.nfcnfr = nfcnmi;
      s.status = "NEW MINIMU";
      if (s.print_level >= 0) print_status(s, 4);
      out(s, "");
      out(s, " NEW MINIMUM FOUND.  GO BACK TO MINIMIZATION STEP.");
      out(s, " " + std::string(60, '='));
      for (int i = 0; i < 3; ++i) out(s, std::string(60, ' ') + "V");
      out(s, std::string(57, ' ') + "VVVVVVV");
      out(s, std::string(58, ' ') + "VVVVV");
      out(s, std::string(59, ' ') + "VVV");
      out(s, std::string(60, ' ') + "V");
      out(s, "");
      return;
    }
    const Parameter& p = s.par[ilax];
    (p.eplus > 0 && p.eplus != kUndefined) ? ++good : ++bad;
    (p.eminus < 0) ? ++good : ++bad;
  }
  s.from = "MINOS   ";
  s.nfcnfr = nfcnmi;
  s.status = "UNCHANGED ";
  if (good == 0 && bad == 0) {
    out(s, " THERE ARE NO MINOS ERRORS TO CALCULATE.");
    return;
  }
  s.status = bad == 0 ? "SUCCESSFUL" : good == 0 ? "FAILURE   " : "PROBLEMS  ";
  s.minos_done = true;
  if (s.print_level >= 0) print_status(s, 4);
  if (s.print_level >= 2) print_matrix(s, 0);
}

}  // namespace mn
