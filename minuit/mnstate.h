// The engine's whole state: parameters, internal coordinates, covariance, settings and counters.
#ifndef MUSR_MINUIT_MNSTATE_H
#define MUSR_MINUIT_MNSTATE_H

#include <limits>
#include <string>
#include <vector>

#include "minuit.h"

namespace mn {

constexpr int kMaxExt = 150;                // external parameters (MNE)
constexpr int kMaxInt = 150;                // variable parameters (MNI)
constexpr int kMaxArgs = 30;                // numeric arguments of one command
constexpr double kUndefined = 1.54321e-33;  // "no minimum yet"; compared by equality
constexpr double kBigEdm = 123456.0;
constexpr const char* kVersion = "96.03 ";

// Kind of an external parameter.
enum ParKind { kUndefinedPar = -1, kConstant = 0, kFree = 1, kLimited = 4 };

// Covariance status (MNSTAT's ISTAT).
enum CovStatus { kNoCov = 0, kApproximate = 1, kForcedPosDef = 2, kAccurate = 3 };

struct Parameter {
  std::string name = "undefined ";  // always 10 characters
  int kind = kUndefinedPar;
  double value = 0;  // external value
  double step = 0;   // step as defined
  double lower = 0;  // limits, used for kLimited only
  double upper = 0;
  int internal = -1;  // 0-based internal number, -1 when not variable
  double eplus = 0;   // MINOS errors
  double eminus = 0;
  // Internal quantities kept while the parameter is fixed, restored on release.
  double saved_x = 0, saved_werr = 0, saved_g2 = 0, saved_gstep = 0, saved_grd = 0;
  double saved_dirin = 0;
};

// One function evaluation target: the caller's FCN and its pass-through argument.
struct Fcn {
  minuit_fcn fcn = nullptr;
  minuit_futil futil = nullptr;
};

struct State {
  // Parameters: external table and the variable ones in internal order (by ascending number).
  std::vector<Parameter> par = std::vector<Parameter>(kMaxExt);
  int nu = 0;            // highest external number defined
  std::vector<int> ext;  // internal -> external (0-based)
  // Per internal parameter.
  std::vector<double> x, xt, dirin, werr, grd, g2, gstep, dgrd, globcc;
  // Internal covariance 2*H^-1 without UP, full npar x npar, row-major.
  std::vector<double> v;
  // A definition forgets the covariance, so it does not reshape v for the new parameter list:
  // while v_pending, v is empty, the matrix last laid out waits in v_held (v_held_n square) and
  // v_rows gives each internal parameter its row there (-1: a new one, zero).
  // lay_out_covariance() builds v from them before anything reads it.
  bool v_pending = false;
  std::vector<double> v_held;
  std::vector<int> v_rows;
  int v_held_n = 0;
  std::vector<double> u = std::vector<double>(kMaxExt, 0.0);    // external values for FCN
  std::vector<double> gin = std::vector<double>(kMaxExt, 0.0);  // FCN's gradient (external)
  std::vector<int> fixed_stack;                                 // external numbers, last on top

  double amin = kUndefined;                                 // current minimum
  double fval3 = std::numeric_limits<double>::quiet_NaN();  // value of the last IFLAG 3 call
  double up = 1.0;
  double edm = kBigEdm;
  double epsi = 0.1;  // tolerance of the running command
  double apsi = 0.1;  // MIGRAD's tolerance
  double dcovar = 1.0;
  double epsmac = 0, epsma2 = 0, vlimhi = 0, vlimlo = 0;
  long nfcn = 0, nfcnmx = 0, nfcnfr = 0, nfcnlc = 0;
  int istrat = 1;
  int cov_status = kNoCov;  // ISW(2)
  int converged = 0;        // ISW(4): 1 converged, -1 failed, 0 unknown
  bool call_limit = false;  // ISW(1)
  bool user_gradient = false;
  bool check_gradient = true;
  int print_level = 1;
  bool interactive = false;
  bool warnings = true;
  bool debug = false;
  bool header_due = true;  // the parameter definition heading is printed before the next definition
  bool new_minimum = false;
  bool limits_hit = false;
  bool minos_done = false;
  int itaur = 0;  // nonzero while MINOS re-minimises (quieter MIGRAD)
  int page_width = 80, page_lines = 30, new_page = 1;
  long isysrd = 5, isyswr = 6, isyssa = 7;
  int command_count = 0;
  long migrad_iterations = 0;  // for the benchmark: variable-metric updates done so far
  long seed = 54217137;
  std::string title = "Minuit default title";
  std::string from = "INPUT   ";      // 8 characters
  std::string status = "INITIALIZE";  // 10 characters
  std::string command;                // last command word (upper case)
  std::vector<double> word7 = std::vector<double>(kMaxArgs, 0.0);

  int npar() const { return static_cast<int>(ext.size()); }
  double& V(int i, int j) { return v[static_cast<size_t>(i) * ext.size() + j]; }
  double V(int i, int j) const { return v[static_cast<size_t>(i) * ext.size() + j]; }
};

// The one engine of the Fortran interface (a Fortran common block, in effect).
State& engine();

}  // namespace mn

#endif
