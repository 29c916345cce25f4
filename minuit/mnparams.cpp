// Parameter definitions, the sine transformation of limited parameters, fixing and releasing.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fformat.h"
#include "mnengine.h"

namespace mn {

namespace {

// Keeps two views of the parameters in step: external values in u, indexed by external number, and
// the internal arrays (x, werr, grd, g2 and their companions), indexed by position in ext.
// Defining, fixing and releasing go through insert_internal() and remove_internal(), which keep
// ext ascending and par[].internal pointing back into it. Limited parameters pass through a sine,
// so the internal variable is unbounded while the external value stays within its limits.
// define_parameter() sets the covariance aside, and lay_out_covariance() must run before v is used
// again.
const double kPiBy2 = 2.0 * std::atan(1.0);

// The smallest eps with 1 + eps != 1 found by halving, times 8 (a safe working precision).
double machine_precision() {
  // volatile forces the values through memory as doubles; kept in wider registers, the loop would
  // measure the register's precision instead.
  volatile double eps = 0.5;
  for (int i = 0; i < 100; ++i) {
    eps = eps * 0.5;
    volatile double one_plus = 1.0 + eps;
    volatile double back = one_plus - 1.0;
    // With IEEE doubles this stops at 2^-53, where 1 + eps rounds back to 1 and back is 0, so the
    // result is 2^-50, about 8.9e-16.
    if (back < eps) return 8.0 * eps;
  }
  return 4.0e-7;
}

template <typename T>
void insert_at(std::vector<T>& v, int pos, T value) {
  v.insert(v.begin() + pos, value);
}

// From here until lay_out_covariance(), definitions only record where the rows of v go.
void hold_covariance(State& s) {
  // A run of definitions shares one held matrix; swapping a second time would replace it with the
  // emptied v.
  if (s.v_pending) return;
  s.v_held.swap(s.v);
  s.v.clear();
  s.v_held_n = s.npar();
  s.v_rows.resize(s.v_held_n);
  // v_rows[i] is the held row belonging to internal parameter i, or -1 for a new one. With three
  // parameters, removing position 1 and inserting at 0 turns {0,1,2} into {0,2} and then {-1,0,2}.
  for (int i = 0; i < s.v_held_n; ++i) s.v_rows[i] = i;
  s.v_pending = true;
}

// Opens a slot at pos for external parameter k. The slot holds zeros, so the caller must fill in
// x, werr, gstep and the others afterwards. n is taken before ext grows, which makes the new
// matrix n + 1 square.
void insert_internal(State& s, int k, int pos) {
  const int n = s.npar();
  if (s.v_pending) {
    insert_at(s.v_rows, pos, -1);
  } else {
    std::vector<double> nv(static_cast<size_t>(n + 1) * (n + 1), 0.0);
    // i and j walk the new matrix, ii and jj the old one; skipping pos leaves the new row and
    // column zero. With n = 2 and pos = 1, old element (1,1) moves to (2,2).
    for (int i = 0, ii = 0; i < n + 1; ++i) {
      if (i == pos) continue;
      for (int j = 0, jj = 0; j < n + 1; ++j) {
        if (j == pos) continue;
        nv[static_cast<size_t>(i) * (n + 1) + j] = s.v[static_cast<size_t>(ii) * n + jj];
        ++jj;
      }
      ++ii;
    }
    s.v.swap(nv);
  }
  insert_at(s.ext, pos, k);
  // These arrays must stay as long as ext. One indexed by internal number has to be listed here,
  // in remove_internal() and in clear(), or its entries no longer match their parameters.
  for (auto* a : {&s.x, &s.xt, &s.dirin, &s.werr, &s.grd, &s.g2, &s.gstep, &s.dgrd, &s.globcc})
    insert_at(*a, pos, 0.0);
  // Parameters behind pos have moved up by one, so the back references are renumbered.
  for (int i = 0; i < s.npar(); ++i) s.par[s.ext[i]].internal = i;
}

// The reverse of insert_internal(). pos must be a valid internal position, since ext[pos] is read
// without a check.
void remove_internal(State& s, int pos) {
  const int n = s.npar();
  if (s.v_pending) {
    s.v_rows.erase(s.v_rows.begin() + pos);
  } else {
    std::vector<double> nv(static_cast<size_t>(n - 1) * (n - 1), 0.0);
    for (int i = 0, ii = 0; i < n; ++i) {
      if (i == pos) continue;
      for (int j = 0, jj = 0; j < n; ++j) {
        if (j == pos) continue;
        nv[static_cast<size_t>(ii) * (n - 1) + jj] = s.v[static_cast<size_t>(i) * n + j];
        ++jj;
      }
      ++ii;
    }
    s.v.swap(nv);
  }
  // Has to precede the erase, after which ext[pos] would name the following parameter.
  s.par[s.ext[pos]].internal = -1;
  s.ext.erase(s.ext.begin() + pos);
  for (auto* a : {&s.x, &s.xt, &s.dirin, &s.werr, &s.grd, &s.g2, &s.gstep, &s.dgrd, &s.globcc})
    a->erase(a->begin() + pos);
  for (int i = 0; i < s.npar(); ++i) s.par[s.ext[i]].internal = i;
}

// Finds the first place whose external number is not below k, which keeps ext ascending: for ext
// {0,3,5} and k = 4 the answer is 2. A k above them all goes to the end.
int insertion_point(const State& s, int k) {
  int pos = 0;
  while (pos < s.npar() && s.ext[pos] < k) ++pos;
  return pos;
}

std::string name10(const std::string& name) { return pad_right(name, 10); }

}  // namespace

// Ends the deferred state by building v at its present size from the held rows; new parameters get
// zero rows and columns. With nothing held it returns at once, so repeated calls cost nothing.
void lay_out_covariance(State& s) {
  if (!s.v_pending) return;
  const int n = s.npar();
  const size_t m = static_cast<size_t>(s.v_held_n);
  s.v.assign(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    if (s.v_rows[i] < 0) continue;
    // Held rows are m apart, the old size, not n. With m = 3 and v_rows {-1,0,2}, new element
    // (1,2) comes from held row 0, column 2.
    const double* from = &s.v_held[s.v_rows[i] * m];
    double* to = &s.v[static_cast<size_t>(i) * n];
    for (int j = 0; j < n; ++j)
      if (s.v_rows[j] >= 0) to[j] = from[s.v_rows[j]];
  }
  s.v_held.clear();
  s.v_rows.clear();
  s.v_pending = false;
}

// The stack is what tells a fixed parameter from a constant one, as both have a negative internal
// number.
bool is_fixed(const State& s, int k) {
  return std::find(s.fixed_stack.begin(), s.fixed_stack.end(), k) != s.fixed_stack.end();
}

// Level 0 drops only what belongs to the old point, the MINOS errors and global correlations.
// Level 1 also forgets the minimum and the standing of the covariance.
void reset(State& s, int level) {
  s.status = "RESET     ";
  if (level >= 1) {
    s.amin = kUndefined;
    // Forgotten for good: no minimum can equal NaN, so the next END always makes its final
    // call (a remembered value such as 1 would silently skip it for a minimum of exactly 1).
    s.fval3 = std::numeric_limits<double>::quiet_NaN();
    s.edm = kBigEdm;
    s.converged = 0;
    // Only the status changes. The numbers in v stay, so code that uses v must look at cov_status
    // first.
    s.cov_status = kNoCov;
    s.dcovar = 1.0;
    s.call_limit = false;
  }
  s.minos_done = false;
  for (auto& p : s.par) p.eplus = p.eminus = 0.0;
  std::fill(s.globcc.begin(), s.globcc.end(), 0.0);
}

void clear(State& s) {
  s.par.assign(kMaxExt, Parameter());
  s.nu = 0;
  s.ext.clear();
  for (auto* a : {&s.x, &s.xt, &s.dirin, &s.werr, &s.grd, &s.g2, &s.gstep, &s.dgrd, &s.globcc})
    a->clear();
  s.v.clear();
  s.v_held.clear();
  s.v_rows.clear();
  s.v_pending = false;
  s.fixed_stack.clear();
  // u is zeroed rather than emptied because it is written by external number and handed to the
  // user's function as a whole.
  std::fill(s.u.begin(), s.u.end(), 0.0);
  s.from = "CLEAR   ";
  s.nfcnfr = s.nfcn;
  s.status = "UNDEFINED ";
  s.header_due = true;
  reset(s, 1);
}

void initialise(State& s, long ird, long iwr, long isav, bool interactive) {
  s = State();
  s.isysrd = ird;
  s.isyswr = iwr;
  s.isyssa = isav;
  s.epsmac = machine_precision();
  s.epsma2 = 2.0 * std::sqrt(s.epsmac);
  // From epsmac = 2^-50 follow epsma2 = 2^-24 and distnn = 2^-9, about 0.002. At that distance
  // from pi/2 the squared sine is about 1 - 3.8e-6, below the 1 - epsma2 bound in to_internal(),
  // so a value pulled back once is accepted the next time.
  const double distnn = 8.0 * std::sqrt(s.epsma2);
  s.vlimhi = kPiBy2 - distnn;
  s.vlimlo = -kPiBy2 + distnn;
  s.interactive = interactive;
  s.page_width = interactive ? 80 : 120;
  s.page_lines = interactive ? 30 : 56;
  clear(s);
  // Both fields are set after clear(), which writes its own texts into them.
  s.from = "MNINIT  ";
  s.status = "INITIALIZE";
}

// Inverse of the sine mapping. With limits 0 and 10, the value 7.5 gives yy = 0.5 and an internal
// value of 0.5236. *pext is also an output: a value at or beyond a limit is replaced by the one
// just inside. A limited parameter must have distinct limits, which define_parameter() ensures.
double to_internal(State& s, int k, double* pext) {
  const Parameter& p = s.par[k];
  if (p.kind != kLimited) return *pext;
  const double yy = 2.0 * (*pext - p.lower) / (p.upper - p.lower) - 1.0;
  const double yy2 = yy * yy;
  // The negated comparison also sends a NaN into this branch, where it takes the upper end.
  if (!(yy2 < 1.0 - s.epsma2)) {
    const double a = yy < 0 ? s.vlimlo : s.vlimhi;
    std::string why =
        yy < 0 ? " IS AT ITS LOWER ALLOWED LIMIT." : " IS AT ITS UPPER ALLOWED LIMIT.";
    if (yy2 > 1.0) why = " BROUGHT BACK INSIDE LIMITS.";
    *pext = p.lower + 0.5 * (p.upper - p.lower) * (std::sin(a) + 1.0);
    // Stays set until external_to_internal() clears it.
    s.limits_hit = true;
    warn(s, 'W', s.from, "VARIABLE" + fi(4, k + 1) + why);
    return a;
  }
  return std::asin(yy);
}

// External value of a limited parameter at internal value x.
static double sine_external(double lower, double upper, double x) {
  return lower + 0.5 * (std::sin(x) + 1.0) * (upper - lower);
}

// Writes only the variable parameters; fixed and constant ones keep what u already holds. xint
// needs npar() entries in the order of ext.
void to_external(State& s, const double* xint) {
  for (int i = 0; i < s.npar(); ++i) {
    const Parameter& p = s.par[s.ext[i]];
    s.u[s.ext[i]] = p.kind == kLimited ? sine_external(p.lower, p.upper, xint[i]) : xint[i];
  }
}

// Copies the layout and limits once, so apply() need not look them up in par. The map goes stale
// when a parameter is defined, fixed or released.
ExternalMap::ExternalMap(const State& s) {
  for (const int k : s.ext) {
    const Parameter& p = s.par[k];
    entries_.push_back({k, p.kind == kLimited, p.lower, p.upper});
  }
}

void ExternalMap::apply(State& s, const double* xint) const {
  double* u = s.u.data();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    u[e.k] = e.limited ? sine_external(e.lower, e.upper, xint[i]) : xint[i];
  }
}

void external_to_internal(State& s) {
  s.limits_hit = false;
  for (int i = 0; i < s.npar(); ++i) {
    // The conversion works on a copy, so a value pulled inside its limits reaches x but not u; u
    // follows at the next to_external().
    double pe = s.u[s.ext[i]];
    s.x[i] = to_internal(s, s.ext[i], &pe);
  }
}

// Size of the derivative of the external value with respect to the internal one, taken at the
// current x. With limits 0 and 10 it is 5 at x = 0 and shrinks towards 0 near a limit.
double dxdi(const State& s, int i) {
  const Parameter& p = s.par[s.ext[i]];
  if (p.kind != kLimited) return 1.0;
  return 0.5 * std::fabs((p.upper - p.lower) * std::cos(s.x[i]));
}

// With a null xint the function sees u exactly as it stands, which lets scans set external values
// directly. nfcn counts the call, and the call limits are measured against it.
double call_fcn(State& s, const Fcn& f, const double* xint, int iflag) {
  if (xint != nullptr) to_external(s, xint);
  int npar = s.npar();
  double value = 0;
  f.fcn(&npar, s.gin.data(), &value, s.u.data(), &iflag, f.futil);
  ++s.nfcn;
  return value;
}

double call_fcn(State& s, const Fcn& f, const ExternalMap& map, const double* xint) {
  map.apply(s, xint);
  // Null, because the map has already filled u.
  return call_fcn(s, f, nullptr);
}

// Starting internal value, step and derivatives of a newly variable parameter.
static void start_internal(State& s, int k, double step) {
  // Valid only once insert_internal() has given k its slot.
  const int in = s.par[k].internal;
  // A copy again: if it is pulled inside the limits, both steps below start from the corrected
  // value.
  double sav = s.u[k];
  s.x[in] = to_internal(s, k, &sav);
  s.xt[in] = s.x[in];
  s.werr[in] = step;
  double plus = sav + step;
  const double vplu = to_internal(s, k, &plus) - s.x[in];
  double minus = sav - step;
  const double vminu = to_internal(s, k, &minus) - s.x[in];
  // The step is carried through the sine on both sides and averaged. Value 5, step 1 and limits 0
  // and 10 give asin(0.2) = 0.2014 each way.
  s.dirin[in] = 0.5 * (std::fabs(vplu) + std::fabs(vminu));
  // Takes F as a parabola rising by up over one step: up = g2 * dirin^2 / 2.
  s.g2[in] = 2.0 * s.up / (s.dirin[in] * s.dirin[in]);
  // Floor for the derivative step, so that it is not lost to rounding when x is large.
  const double gsmin = 8.0 * s.epsma2 * std::fabs(s.x[in]);
  s.gstep[in] = std::max(gsmin, 0.1 * s.dirin[in]);
  s.grd[in] = s.g2[in] * s.dirin[in];
  if (s.par[k].kind == kLimited) {
    if (s.gstep[in] > 0.5) s.gstep[in] = 0.5;
    s.gstep[in] = -s.gstep[in];  // the sign marks a limited parameter
  }
}

// Returns 0 if the definition is accepted and 1 if refused. The refusals come before
// hold_covariance(), so a refused definition leaves the parameter lists and the old entry as they
// were.
int define_parameter(State& s, int k, const std::string& name, double value, double step,
                     double lower, double upper) {
  if (k < 0 || k >= kMaxExt) {
    out(s, "");
    out(s, " MINUIT USER ERROR.  PARAMETER NUMBER IS" + fi(11, k + 1L));
    out(s, ",  ALLOWED RANGE IS ONE TO" + fi(4, kMaxExt));
    out(s, "");
    return 1;
  }
  // Must come before the choice of kind: a NaN step fails step <= 0 and would pass for a variable
  // parameter.
  if (!std::isfinite(value) || !std::isfinite(step) || !std::isfinite(lower) ||
      !std::isfinite(upper)) {
    out(s, " USER ERROR IN MINUIT PARAMETER DEFINITION");
    out(s, " PARAMETER" + fi(4, k + 1L) + " HAS A VALUE, STEP OR LIMIT THAT IS NOT A NUMBER.");
    return 1;
  }
  int kint = s.npar();
  const bool was_fixed = is_fixed(s, k);
  if (s.par[k].kind != kUndefinedPar) {
    if (was_fixed) warn(s, 'W', "PARAM DEF", "REDEFINING A FIXED PARAMETER.");
    if (s.par[k].internal >= 0 || was_fixed) --kint;
  }
  if (s.header_due && s.print_level >= 0) {
    out(s, "");
    out(s, " PARAMETER DEFINITIONS:");
    out(s, "    NO.   NAME         VALUE      STEP SIZE      LIMITS");
    s.header_due = false;
  }
  const std::string head = " " + fi(5, k + 1L) + " '" + name10(name) + "' ";
  int kind;
  // The step decides first, so limits given with a zero step are ignored. Only two zero limits
  // mean none: 0 and 5 make a limited parameter.
  if (step <= 0) {
    if (s.print_level >= 0) out(s, head + fg(13, 5, value) + "  constant");
    kind = kConstant;
  } else if (lower == 0 && upper == 0) {
    if (s.print_level >= 0) out(s, head + fg(13, 5, value) + fg(13, 5, step) + "     no limits");
    kind = kFree;
  } else {
    if (s.print_level >= 0)
      out(s,
          head + fg(13, 5, value) + fg(13, 5, step) + "  " + fg(13, 5, lower) + fg(13, 5, upper));
    kind = kLimited;
  }
  if (kind != kConstant) {
    ++kint;
    if (kint > kMaxInt) {
      out(s, "");
      out(s, " MINUIT USER ERROR.   TOO MANY VARIABLE PARAMETERS.");
      out(s, " THIS VERSION OF MINUIT DIMENSIONED FOR" + fi(4, kMaxInt));
      out(s, "");
      return 1;
    }
  }
  if (kind == kLimited) {
    if (lower == upper) {
      out(s, "");
      out(s, " USER ERROR IN MINUIT PARAMETER DEFINITION");
      out(s, " UPPER AND LOWER LIMITS EQUAL.");
      out(s, "");
      return 1;
    }
    if (upper < lower) {
      std::swap(lower, upper);
      warn(s, 'W', "PARAM DEF", "PARAMETER LIMITS WERE REVERSED.");
      if (s.warnings) s.header_due = true;
    }
    if (upper - lower > 1.0e7) {
      warn(s, 'W', "PARAM DEF", "LIMITS ON PARAM" + fi(4, k + 1L) + " TOO FAR APART.");
      if (s.warnings) s.header_due = true;
    }
    // Negative outside the limits and zero on one of them: for 0 and 10, value 12 gives -2 * 12 =
    // -24. The value is only reported here; start_internal() pulls the internal one inside.
    const double danger = (upper - value) * (value - lower);
    if (danger < 0) warn(s, 'W', "PARAM DEF", "STARTING VALUE OUTSIDE LIMITS.");
    if (danger == 0) warn(s, 'W', "PARAM DEF", "STARTING VALUE IS AT LIMIT.");
  }
  // Input accepted: the old entry leaves the lists before the new one goes in.
  hold_covariance(s);
  if (was_fixed) s.fixed_stack.erase(std::find(s.fixed_stack.begin(), s.fixed_stack.end(), k));
  if (s.par[k].internal >= 0) remove_internal(s, s.par[k].internal);
  s.from = "PARAMETR";
  s.nfcnfr = s.nfcn;
  s.status = "NEW VALUES";
  s.nu = std::max(s.nu, k + 1);
  Parameter& p = s.par[k];
  // Wipes the saved fixing values and MINOS errors of the old entry. The reference stays good
  // because par is not resized.
  p = Parameter();
  p.name = name10(name);
  p.kind = kind;
  p.value = value;
  p.step = step;
  p.lower = kind == kLimited ? lower : 0.0;
  p.upper = kind == kLimited ? upper : 0.0;
  s.u[k] = value;
  if (kind != kConstant) insert_internal(s, k, insertion_point(s, k));
  reset(s, 1);
  if (kind != kConstant) start_internal(s, k, step);
  // Fixes the parameter again with the new starting values saved. reset() has just set kNoCov, so
  // fix_internal() skips its work on v, which is empty while held. A parameter redefined as
  // constant is not fixed again.
  if (was_fixed && p.internal >= 0) fix_internal(s, p.internal);
  return 0;
}

// Replaces unusable step and derivative entries and an unusable covariance by rough guesses; it
// returns false only if amin is not finite.
bool sane_start(State& s, const std::string& routine) {
  for (int i = 0; i < s.npar(); ++i) {
    const Parameter& p = s.par[s.ext[i]];
    const bool bad = !std::isfinite(s.g2[i]) || !std::isfinite(s.gstep[i]) || s.gstep[i] == 0 ||
                     !std::isfinite(s.grd[i]) || !std::isfinite(s.dirin[i]) ||
                     !std::isfinite(s.werr[i]) || !(s.werr[i] > 0);
    if (!bad) continue;
    const double step = p.step > 0 ? p.step : 0.1;
    const double d = dxdi(s, i);
    s.werr[i] = step;
    // Dividing by dxdi() turns the external step into an internal one, 1 / 5 = 0.2 for instance.
    // Near a limit the quotient would explode, so the plain step is used.
    s.dirin[i] = d > 0.001 ? step / d : step;
    s.g2[i] = 2.0 * s.up / (s.dirin[i] * s.dirin[i]);
    s.gstep[i] = std::max(8.0 * s.epsma2 * std::fabs(s.x[i]), 0.1 * s.dirin[i]);
    if (p.kind == kLimited) s.gstep[i] = -std::min(s.gstep[i], 0.5);
    s.grd[i] = 0;
  }
  bool finite_v = true;
  for (double e : s.v) finite_v = finite_v && std::isfinite(e);
  // One bad element discards the whole matrix. This follows the loop above because the diagonal 2
  // / g2 needs the repaired g2.
  if (!finite_v) {
    s.cov_status = kNoCov;
    s.dcovar = 1.0;
    for (int i = 0; i < s.npar(); ++i)
      for (int j = 0; j < s.npar(); ++j) s.V(i, j) = i == j ? 2.0 / s.g2[i] : 0.0;
  }
  if (std::isfinite(s.amin)) return true;
  warn(s, 'W', routine, "FUNCTION VALUE IS NOT A FINITE NUMBER:  NOTHING DONE.");
  s.converged = -1;
  s.status = "FAILED    ";
  s.edm = kBigEdm;
  return false;
}

// i is an internal position, not an external number, and the positions above it drop by one. What
// release() needs is saved in the Parameter before the slot disappears.
bool fix_internal(State& s, int i) {
  if (i < 0 || i >= s.npar()) {
    out(s, " MINUIT ERROR.  ARGUMENT TO MNFIXP=" + fi(4, i + 1L));
    return false;
  }
  const int k = s.ext[i];
  Parameter& p = s.par[k];
  p.saved_x = s.x[i];
  p.saved_werr = s.werr[i];
  p.saved_grd = s.grd[i];
  p.saved_g2 = s.g2[i];
  p.saved_gstep = s.gstep[i];
  p.saved_dirin = s.dirin[i];
  s.fixed_stack.push_back(k);
  const int n = s.npar();
  if (s.cov_status > kNoCov && n > 1 && s.V(i, i) != 0) {
    // What the others keep of the covariance: the Schur complement of the fixed one.
    std::vector<double> col(static_cast<size_t>(n));
    // The column is copied because the loop below overwrites it. For V = {4,2;2,2} and i = 1, the
    // remaining element becomes 4 - 2 * 2 / 2 = 2.
    for (int j = 0; j < n; ++j) col[j] = s.V(j, i);
    const double over = 1.0 / col[i];
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) s.V(a, b) -= col[a] * col[b] * over;
  }
  remove_internal(s, i);
  return true;
}

// k = 0 releases all fixed parameters, k = 1 the last one fixed, and a negative k the one with
// external number -k: -3 means index 2.
void release(State& s, int k) {
  if (k > 1) out(s, " CALL TO MNFREE IGNORED.  ARGUMENT GREATER THAN ONE");
  if (s.fixed_stack.empty()) {
    out(s, " CALL TO MNFREE IGNORED.  THERE ARE NO FIXED PARAMETERS");
    out(s, "");
  }
  if (k > 1) return;
  if (k < 0) {
    const int ka = -k - 1;
    if (ka >= kMaxExt) return;
    if (s.par[ka].internal >= 0) {
      out(s, " IGNORED.  PARAMETER SPECIFIED IS ALREADY VARIABLE.");
      return;
    }
    auto it = std::find(s.fixed_stack.begin(), s.fixed_stack.end(), ka);
    if (it == s.fixed_stack.end()) {
      out(s, " PARAMETER" + fi(4, ka + 1L) + " NOT FIXED.  CANNOT BE RELEASED.");
      return;
    }
    s.fixed_stack.erase(it);
    s.fixed_stack.push_back(ka);  // restore this one as if it were the last fixed
  }
  do {
    if (s.fixed_stack.empty()) break;
    const int kr = s.fixed_stack.back();
    s.fixed_stack.pop_back();
    const int pos = insertion_point(s, kr);
    insert_internal(s, kr, pos);
    const Parameter& p = s.par[kr];
    s.x[pos] = p.saved_x;
    s.xt[pos] = p.saved_x;
    s.dirin[pos] = p.saved_werr;
    s.werr[pos] = p.saved_werr;
    s.grd[pos] = p.saved_grd;
    s.g2[pos] = p.saved_g2;
    s.gstep[pos] = p.saved_gstep;
    // The released parameter comes back with a zero row and column, so the matrix no longer
    // describes the variable set.
    s.cov_status = kNoCov;
    s.dcovar = 1.0;
    // itaur raises the bar: inside contour_points() it is 1, and print level 1 stays silent.
    if (s.print_level - s.itaur >= 1)
      out(s, std::string(20, ' ') + "PARAMETER" + fi(4, kr + 1L) + ", " + p.name +
                 " RESTORED TO VARIABLE.");
  } while (k == 0);
  // Recomputes x from u, so a value changed while the parameter was fixed wins over saved_x.
  external_to_internal(s);
}

}  // namespace mn
