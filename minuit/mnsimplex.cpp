// SIMPLEX: the method of Nelder and Mead (Comput. J. 7 (1965) 308) with MINUIT's refinements.
//
// Reflection 1, contraction 0.5, expansion 2, plus a parabola through the reflected and expanded
// points. Stops when two successive EDMs (highest minus lowest vertex) are below the tolerance,
// or at the call limit; a contraction worse than the highest vertex rebuilds the simplex. Each
// round ends by trying the centroid, and a new round starts if the EDM is still above twice the
// tolerance and calls are left.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

// Reflection, contraction and expansion; the parabola's step is kept within kRhoMin..kRhoMax.
constexpr double kAlpha = 1.0, kBeta = 0.5, kGamma = 2.0, kRhoMin = 4.0, kRhoMax = 8.0;
// The start simplex: per axis, the step grows by kGrow on success (at most kMaxGrowths times)
// and turns by kTurn on failure (at most kMaxTurns times).
constexpr double kGrow = 3.0, kTurn = -0.4;
constexpr int kMaxGrowths = 6, kMaxTurns = 3;
constexpr int kMaxRebuilds = 1000;
constexpr double kRoundAgainEdm = 2.0;  // a new round while EDM > this times the tolerance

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

// One SIMPLEX run: the simplex, its rebuilds and the calls it started from.
class SimplexRun {
 public:
  SimplexRun(State& s, const Fcn& f) : s_(s), f_(f), n_(s.npar()), nfcn_start_(s.nfcn) {
    sx_.n = n_;
    sx_.p.assign(n_ + 1, std::vector<double>(n_));
    sx_.y.assign(n_ + 1, 0.0);
  }

  Termination run();

 private:
  enum class Round { kConverged, kCallLimit, kRebuild };
  enum class Move { kExpansion, kReflection, kContraction, kContractionFailed };

  void start_steps();
  void build();
  Round iterate();
  Move move();
  void expand(const std::vector<double>& pbar, const std::vector<double>& pstar, double ystar);
  Termination end_round(Round r);
  long calls_used() const { return s_.nfcn - nfcn_start_; }

  State& s_;
  const Fcn& f_;
  const int n_;
  const long nfcn_start_;
  Simplex sx_;
};

// Steps of the start simplex: the internal errors.
void SimplexRun::start_steps() {
  for (int i = 0; i < n_; ++i) {
    s_.dirin[i] = s_.werr[i];
    const double d = dxdi(s_, i);
    if (d != 0) s_.dirin[i] = s_.werr[i] / d;
    const double dmin = s_.epsma2 * std::fabs(s_.x[i]);
    if (s_.dirin[i] < dmin) s_.dirin[i] = dmin;
  }
}

// The start simplex: along each axis, steps that grow on success and turn on failure.
void SimplexRun::build() {
  const double ynpp1 = s_.amin;
  sx_.jl = n_;
  sx_.y[n_] = s_.amin;
  double absmin = s_.amin;
  std::vector<double> pbar(n_);
  for (int i = 0; i < n_; ++i) {
    double aming = s_.amin;
    pbar[i] = s_.x[i];
    double bestx = s_.x[i];
    int kg = 0, ns = 0, nf = 0;
    for (;;) {
      s_.x[i] = bestx + s_.dirin[i];
      const double fv = call_fcn(s_, f_, s_.x.data());
      if (fv < aming) {
        bestx = s_.x[i];
        s_.dirin[i] *= kGrow;
        aming = fv;
        s_.status = "PROGRESS  ";
        kg = 1;
        if (++ns < kMaxGrowths) continue;
        break;
      }
      if (kg == 1) break;
      kg = -1;
      s_.dirin[i] *= kTurn;
      if (++nf < kMaxTurns) continue;
      break;
    }
    sx_.y[i] = aming;
    if (aming < absmin) {
      sx_.jl = i;
      absmin = aming;
    }
    s_.x[i] = bestx;
    for (int k = 0; k < n_; ++k) sx_.p[i][k] = s_.x[k];
  }
  sx_.jh = n_;
  s_.amin = sx_.y[sx_.jl];
  replace_vertex(s_, sx_, ynpp1, pbar);
  s_.x = sx_.p[sx_.jl];
  to_external(s_, s_.x.data());
  if (s_.print_level >= 1) print_status(s_, 5);
  s_.edm = kBigEdm;
}

// Moves until two successive EDMs are below the tolerance, the calls run out, or a
// contraction fails.
SimplexRun::Round SimplexRun::iterate() {
  double previous_edm = s_.edm;
  int expansions = 0;
  for (;;) {
    if (previous_edm < s_.epsi && s_.edm < s_.epsi) return Round::kConverged;
    previous_edm = s_.edm;
    if (calls_used() > s_.nfcnmx) return Round::kCallLimit;
    const Move m = move();
    if (m == Move::kContractionFailed) return Round::kRebuild;
    if (m == Move::kExpansion) {
      ++expansions;
      if (s_.print_level >= 2 && (s_.print_level >= 3 || expansions % 10 == 0)) print_status(s_, 5);
    }
  }
}

// One Nelder-Mead move of the highest vertex: reflection through the centroid of the others,
// expansion when that beats the minimum, contraction when it does not beat the highest vertex.
SimplexRun::Move SimplexRun::move() {
  const std::vector<double> pbar = centroid_without_high(sx_);
  std::vector<double> pstar(n_);
  for (int i = 0; i < n_; ++i) pstar[i] = (1.0 + kAlpha) * pbar[i] - kAlpha * sx_.p[sx_.jh][i];
  const double ystar = call_fcn(s_, f_, pstar.data());
  if (ystar < s_.amin) {
    expand(pbar, pstar, ystar);
    return Move::kExpansion;
  }
  if (ystar < sx_.y[sx_.jh]) {
    const int jhold = sx_.jh;
    replace_vertex(s_, sx_, ystar, pstar);
    if (jhold != sx_.jh) return Move::kReflection;
  }
  std::vector<double> pstst(n_);
  for (int i = 0; i < n_; ++i) pstst[i] = kBeta * sx_.p[sx_.jh][i] + (1.0 - kBeta) * pbar[i];
  const double ystst = call_fcn(s_, f_, pstst.data());
  if (ystst > sx_.y[sx_.jh] || !std::isfinite(ystst)) return Move::kContractionFailed;
  replace_vertex(s_, sx_, ystst, pstst);
  return Move::kContraction;
}

// The expanded point, or the minimum of the parabola through the highest, reflected and
// expanded points, whichever does best.
void SimplexRun::expand(const std::vector<double>& pbar, const std::vector<double>& pstar,
                        double ystar) {
  const double rho1 = 1.0 + kAlpha, rho2 = rho1 + kAlpha * kGamma;
  std::vector<double> pstst(n_), prho(n_);
  for (int i = 0; i < n_; ++i) pstst[i] = kGamma * pstar[i] + (1.0 - kGamma) * pbar[i];
  const double ystst = call_fcn(s_, f_, pstst.data());
  const double y1 = (ystar - sx_.y[sx_.jh]) * rho2;
  const double y2 = (ystst - sx_.y[sx_.jh]) * rho1;
  double rho = 0.5 * (rho2 * y1 - rho1 * y2) / (y1 - y2);
  if (rho >= kRhoMin && std::isfinite(rho)) {
    if (rho > kRhoMax) rho = kRhoMax;
    for (int i = 0; i < n_; ++i) prho[i] = rho * pbar[i] + (1.0 - rho) * sx_.p[sx_.jh][i];
    const double yrho = call_fcn(s_, f_, prho.data());
    if (yrho < sx_.y[sx_.jl] && yrho < ystst) {
      replace_vertex(s_, sx_, yrho, prho);
      return;
    }
    if (ystst < sx_.y[sx_.jl]) {
      replace_vertex(s_, sx_, ystst, pstst);
      return;
    }
    if (!(yrho > sx_.y[sx_.jl])) {
      replace_vertex(s_, sx_, yrho, prho);
      return;
    }
  }
  if (ystst < sx_.y[sx_.jl])
    replace_vertex(s_, sx_, ystst, pstst);
  else
    replace_vertex(s_, sx_, ystar, pstar);
}

// A converged round keeps the status its moves left ("PROGRESS" or "UNCHANGED").
Termination SimplexRun::end_round(Round r) {
  if (r == Round::kConverged) {
    if (s_.print_level >= 0) out(s_, " SIMPLEX MINIMIZATION HAS CONVERGED.");
    s_.converged = 1;
    return Termination::kConverged;
  }
  if (s_.print_level >= 0) out(s_, " SIMPLEX TERMINATES WITHOUT CONVERGENCE.");
  s_.status = status_text(Termination::kCallLimit);
  s_.converged = -1;
  s_.call_limit = true;
  return Termination::kCallLimit;
}

Termination SimplexRun::run() {
  s_.status = "UNCHANGED ";
  if (s_.print_level >= 0)
    out(s_, " START SIMPLEX MINIMIZATION.    CONVERGENCE WHEN EDM .LT." + fe(10, 2, s_.epsi));
  start_steps();
  Termination end = Termination::kCallLimit;
  bool rebuild = true;
  int rebuilds = 0;
  for (;;) {
    if (rebuild) {
      ++rebuilds;
      build();
      rebuild = false;
    }
    Round r = iterate();
    if (r == Round::kRebuild) {
      if (calls_used() <= s_.nfcnmx && rebuilds <= kMaxRebuilds) {
        rebuild = true;
        continue;
      }
      r = Round::kCallLimit;
    }
    end = end_round(r);
    const std::vector<double> pbar = centroid_without_high(sx_);
    const double ypbar = call_fcn(s_, f_, pbar.data());
    if (ypbar < s_.amin) replace_vertex(s_, sx_, ypbar, pbar);
    to_external(s_, s_.x.data());
    if (s_.nfcnmx - calls_used() < 3 * n_) break;
    if (s_.edm > kRoundAgainEdm * s_.epsi) {
      rebuild = true;
      continue;
    }
    break;
  }
  return end;
}

}  // namespace

Termination simplex(State& s, const Fcn& f) {
  if (!start_minimiser(s, f, "SIMPLEX ", "SIMPLEX", 5)) return Termination::kNotStarted;
  const Termination end = SimplexRun(s, f).run();
  if (s.print_level >= 0) print_status(s, 5);
  return end;
}

}  // namespace mn
