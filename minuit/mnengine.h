// The engine's algorithms and printers, as functions over the state; each group names its file.
#ifndef MUSR_MINUIT_MNENGINE_H
#define MUSR_MINUIT_MNENGINE_H

#include <string>
#include <vector>

#include "mnstate.h"

namespace mn {

// The one conversion of a user's number to an integer: truncated toward zero and defined for
// every double, so that no argument, however wild, can make it undefined. A number at or
// beyond +-2e9 gives `beyond` with its sign (kIntegerLimit: saturation; 0: as if no number was
// given); NaN gives `nan`. The defaults saturate and take NaN as 0; the wrappers
// to_int (mncommand.cpp) and int_or_default keep the other places' outcomes.
constexpr long kIntegerLimit = 2000000000L;
inline long truncate_to_long(double v, long beyond = kIntegerLimit, long nan = 0) {
  if (v != v) return nan;
  if (v >= 2.0e9) return beyond;
  if (v <= -2.0e9) return -beyond;
  return static_cast<long>(v);
}

// An argument whose 0 means its default (points, calls, grid size, "all parameters"): 0 also
// for a number beyond +-2e9 or NaN.
inline int int_or_default(double v) { return static_cast<int>(truncate_to_long(v, 0, 0)); }

// Set-up, parameters and function evaluation (mnparams.cpp).
void initialise(State& s, long ird, long iwr, long isav, bool interactive);
void reset(State& s, int level);  // level 1 also forgets the minimum
void clear(State& s);
int define_parameter(State& s, int k, const std::string& name, double value, double step,
                     double lower, double upper);
double to_internal(State& s, int k, double* pext);
void to_external(State& s, const double* xint);  // fills s.u
void external_to_internal(State& s);             // x from s.u
double dxdi(const State& s, int i);
bool fix_internal(State& s, int i);
void release(State& s, int k);  // k 0: all, 1: last fixed, negative: parameter -k (1-based)
bool is_fixed(const State& s, int k);
// Brings v into the shape of the current parameter list after definitions (see State).
void lay_out_covariance(State& s);
// After a function value that was not a number: steps and derivatives back to usable values;
// false when the current function value itself is not finite.
bool sane_start(State& s, const std::string& routine);

// The minimum a search (MINOS, MNCONTOUR) starts from, put back when it finds nothing better.
struct FitSnapshot {
  std::vector<double> x, v, werr, globcc;
  double amin, edm, dcovar;
  int cov_status, converged;
  explicit FitSnapshot(const State& s)
      : x(s.x),
        v(s.v),
        werr(s.werr),
        globcc(s.globcc),
        amin(s.amin),
        edm(s.edm),
        dcovar(s.dcovar),
        cov_status(s.cov_status),
        converged(s.converged) {}
  void restore(State& s) const {
    s.v = v;
    s.werr = werr;
    s.globcc = globcc;
    s.x = x;
    to_external(s, s.x.data());
    s.amin = amin;
    s.edm = edm;
    s.cov_status = cov_status;
    s.converged = converged;
    s.dcovar = dcovar;
  }
};

double call_fcn(State& s, const Fcn& f, const double* xint, int iflag = 4);

// to_external() for loops of many function calls in which the parameters stay as they are: what
// it needs of the parameter table, read once (read from the whole table each time, it costs
// more than a cheap FCN). The values are the same as to_external()'s.
class ExternalMap {
 public:
  explicit ExternalMap(const State& s);
  void apply(State& s, const double* xint) const;

 private:
  struct Entry {
    int k;
    bool limited;
    double lower, upper;
  };
  std::vector<Entry> entries_;
};
double call_fcn(State& s, const Fcn& f, const ExternalMap& map, const double* xint);

// Linear algebra and the errors from the covariance (mnlinalg.cpp).
bool invert_symmetric(std::vector<double>& a, int n);
std::vector<double> symmetric_eigenvalues(std::vector<double> a, int n);
void force_posdef(State& s);
void update_errors(State& s);  // MNWERR
void external_covariance(State& s, double* emat, int ndim, bool print);

// Why a minimiser stopped. Its printed form, the status of the status block, is status_text's.
enum class Termination {
  kNotStarted,  // no variable parameter, or no usable function value at the start
  kConverged,
  kCallLimit,
  kFailed,     // restarts used up
  kNotPosDef,  // the metric stayed not positive-definite after forcing it
};
// kNotStarted changes no status; its text is "UNCHANGED ".
const char* status_text(Termination why);  // in mnprint.cpp

// Minimisers: MIGRAD and HESSE (mnmigrad.cpp).
void first_call(State& s, const Fcn& f);
// The common start of MIGRAD and SIMPLEX: a function value at the start point, the status
// block's "FROM" name (8 characters), and a usable start; otherwise the status block (code)
// and false.
bool start_minimiser(State& s, const Fcn& f, const char* from, const char* routine,
                     int status_code);
void derivatives(State& s, const Fcn& f);
void hesse(State& s, const Fcn& f);
Termination migrad(State& s, const Fcn& f);
// A minimum and an accurate covariance before an error analysis (MINOS, IMPROVE, MNCONTOUR).
void ensure_covariance(State& s, const Fcn& f, const char* who);

// SIMPLEX (mnsimplex.cpp).
Termination simplex(State& s, const Fcn& f);

// Searches about the minimum and their random numbers (mnsearch.cpp).
void improve(State& s, const Fcn& f);
void seek(State& s, const Fcn& f);
double random_uniform(State& s);

// MINOS (mnminos.cpp).
void minos(State& s, const Fcn& f);

// The function along a parameter and in a plane (mnscan.cpp).
void scan(State& s, const Fcn& f);
int contour_plot(State& s, const Fcn& f, int ke1, int ke2);
int contour_points(State& s, const Fcn& f, int ke1, int ke2, int npts, std::vector<double>* xs,
                   std::vector<double>* ys);

// Printout (mnprint.cpp).
void out(const State& s, const std::string& line);
void warn(const State& s, char kind, const std::string& routine, const std::string& message);
void print_banner(const State& s);
void print_status(State& s, int code);
void print_matrix(State& s, int code);
void print_eigenvalues(State& s);

// One command (mncommand.cpp) and the interactive loop (mninteractive.cpp).
int execute(State& s, const Fcn& f, const std::string& command, const double* args, int nargs);
void command_loop(State& s, const Fcn& f);

}  // namespace mn

#endif
