// The exploring commands: IMPROVE, SEEK, SCAN, CONTOUR, MNCONTOUR and MINOS, with their helpers.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

// Park-Miller minimal standard generator: reproducible from the seed SET RANDOM gives.
double random_uniform(State& s) {
  // Schrage's split, with q = m / a and r = m % a, forms a * seed mod m without a product above m,
  // so a 32-bit long is wide enough.
  const long a = 16807, m = 2147483647, q = 127773, r = 2836;
  long seed = s.seed % m;
  // Zero would map to itself for ever, so a seed of 0 becomes 2147483646 before the step.
  if (seed <= 0) seed += m - 1;
  seed = a * (seed % q) - r * (seed / q);
  // The split can come out negative, and adding m once gives the residue: seed 127773 gives 0 -
  // 2836, hence 2147480811, which is 16807 * 127773.
  if (seed <= 0) seed += m;
  s.seed = seed;
  return static_cast<double>(seed) / static_cast<double>(m);
}

// A minimum and an accurate covariance before analysing errors: MIGRAD and HESSE as needed.
void ensure_covariance(State& s, const Fcn& f, const char* who) {
  if (s.converged < 1) {
    out(s, "");
    out(s, " FUNCTION MUST BE MINIMIZED BEFORE CALLING " + std::string(who));
    s.apsi = s.epsi;
    migrad(s, f);
  }
  // Tested after the possible MIGRAD, so HESSE runs only if the covariance is still short of
  // accurate.
  if (s.cov_status < kAccurate) {
    hesse(s, f);
    if (s.cov_status < kApproximate) {
      warn(s, 'W', who, "NO ERROR MATRIX.  WILL IMPROVISE.");
      const int n = s.npar();
      for (int i = 0; i < n; ++i) {
        // The improvised matrix is diagonal. A positive second derivative is kept; otherwise one
        // is made from the parameter's error. With error 0.2, slope 0.5 and UP 1, wint is 0.4, g2
        // is 6.25 and the diagonal element is 0.32.
        for (int j = 0; j < n; ++j) s.V(i, j) = 0;
        if (s.g2[i] <= 0) {
          double wint = s.werr[i];
          const double d = dxdi(s, i);
          // The slope turns an external error into an internal step. Where it almost vanishes, the
          // quotient would blow up, so a fixed step of 0.01 is used.
          wint = std::fabs(d) < 0.001 ? 0.01 : wint / std::fabs(d);
          s.g2[i] = s.up / (wint * wint);
        }
        s.V(i, i) = 2.0 / s.g2[i];
      }
      // Callers go on to use V after this, so the matrix is marked as approximate, with dcovar at
      // 1.0, rather than left as absent.
      s.cov_status = kApproximate;
      s.dcovar = 1.0;
    } else {
      update_errors(s);
    }
  }
}

void improve(State&, const Fcn&) {}
void minos(State&, const Fcn&) {}
void seek(State&, const Fcn&) {}
void scan(State&, const Fcn&) {}
int contour_plot(State&, const Fcn&, int, int) { return 0; }
int contour_points(State&, const Fcn&, int, int, int, std::vector<double>*,
                   std::vector<double>*) {
  return 0;
}

}  // namespace mn
