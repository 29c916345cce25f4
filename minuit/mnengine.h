// The engine's algorithms and printers, as functions over the state.
#ifndef MUSR_MINUIT_MNENGINE_H
#define MUSR_MINUIT_MNENGINE_H

#include <string>
#include <vector>

#include "mnstate.h"

namespace mn {

// A user's number as an integer, truncated toward zero; saturates instead of overflowing (NaN: 0)
// so that no argument, however wild, can make the conversion undefined.
inline long truncate_to_long(double v) {
  if (v != v) return 0;
  if (v >= 2.0e9) return 2000000000L;
  if (v <= -2.0e9) return -2000000000L;
  return static_cast<long>(v);
}

// Set-up and parameters (mnparams.cpp).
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

// Function evaluation.
double call_fcn(State& s, const Fcn& f, const double* xint, int iflag = 4);

// Linear algebra (mnlinalg.cpp).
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
const char* status_text(Termination why);  // mnprint.cpp

// Minimisers (mnmigrad.cpp, mnsimplex.cpp).
void first_call(State& s, const Fcn& f);
// The common start of MIGRAD and SIMPLEX: a function value at the start point, the status
// block's "FROM" name, and a usable start; otherwise the status block (code) and false.
bool start_minimiser(State& s, const Fcn& f, const std::string& name, int status_code);
void derivatives(State& s, const Fcn& f);
void hesse(State& s, const Fcn& f);
Termination migrad(State& s, const Fcn& f);
Termination simplex(State& s, const Fcn& f);
void ensure_covariance(State& s, const Fcn& f, const char* who);
void improve(State& s, const Fcn& f);
void minos(State& s, const Fcn& f);
void seek(State& s, const Fcn& f);
void scan(State& s, const Fcn& f);
int contour_plot(State& s, const Fcn& f, int ke1, int ke2);
int contour_points(State& s, const Fcn& f, int ke1, int ke2, int npts, std::vector<double>* xs,
                   std::vector<double>* ys);
double random_uniform(State& s);

// Printout (mnprint.cpp).
void out(const State& s, const std::string& line);
void warn(const State& s, char kind, const std::string& routine, const std::string& message);
void print_banner(const State& s);
void print_status(State& s, int code);
void print_matrix(State& s, int code);
void print_eigenvalues(State& s);

// Commands (mncommand.cpp, mninteractive.cpp).
int execute(State& s, const Fcn& f, const std::string& command, const double* args, int nargs);
void command_loop(State& s, const Fcn& f);

}  // namespace mn

#endif
