// fitgate: minimises a user-written MATLAB function with MINUIT, in batch or interactive mode.
//
//   [par, err, chi, errmat] = fitgate(fcnname, [fcn2name,] x0, extras...)
//
// extras, in any order: an error bar (double scalar), an auxiliary argument for the user
// function, a batch word (any text beginning with b), and the switches -a, -b, -c commands,
// -n names, -s stepbounds. Without -n, -s, -c the caller's variables parnames, stepbounds and
// commands are read.
#include "fitgate.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "fitargs.h"
#include "getcmd.h"
#include "mex.h"
#include "minuit.h"
#include "mnio.h"

namespace {

// Module state: all but the run counter and the constants is set anew by every call.
int fitgate_run = 0;
int num_par;
double flat_erbar;
mxArray* AUxi[4];
mxArray* AUXO;
char* thefcn;
char* auxfct;
char* tmpstr;
double* parout_pr;
double* errs_pr;
double* chi_pr;
double* ermat_pr;
int nsx;
int isbatch;
int is2ndfct;
int isthere_err;
int isthere_aux;
int err_inx;
int auxpar_inx;
int iin = 5;
int iout = 6;
int ipu = 7;
const char OutMemMsg[] = "Out of memory";
char param_name[kParamNameSize] = "Par#999";

// Rebuilt by every build_errmat call.
int varptab[kMaxParams];
int varpar;

// One fit at a time: a fitgate call from the user function or the second function would reset
// MINUIT and the state above under the running fit, so it is refused before it touches either.
bool fit_running = false;
const char kNestedFitMsg[] = "Cannot start a fit from inside a running fit.";

// Marks the call's fit as running until the call ends, also when an error ends it.
class RunningFit {
 public:
  RunningFit() { fit_running = true; }
  ~RunningFit() { fit_running = false; }
  RunningFit(const RunningFit&) = delete;
  RunningFit& operator=(const RunningFit&) = delete;
};

const char kNamesCountWarning[] =
    "\aWarning: no. of names in 'parnames' >< no. of parameters; default names are used\n\n";
const char kNamesKindWarning[] =
    "\aA string of names is expected as %dth argument. Using default names\n\n";
const char kMatrixKindWarning[] =
    "\aA full matrix of steps and/or bounds is expected as %dth argument. Using default values\n\n";
const char kIndexWarning[] =
    "\aWarning: some index in 'stepbounds' < 1 or > no. of parameters; default values are used."
    "\n\n";
const char kExtraColumnsWarning[] = "\aWarning: extra columns in 'stepbounds' ignored.\n\n";
const char kOneColumnWarning[] =
    "\aWarning: 'stepbounds' must be a 2,3 or 4 column matrix; default values are used.\n\n";
const char kCommandsKindWarning[] =
    "\aA string of commands is expected as %dth argument. Option ignored\n\n";
const char kCommandTooLongWarning[] =
    "\aWARNING: Command too long in 'commands': execution terminated with Minuit EXIT\n\n";

size_t elements(const mxArray* a) { return mxGetM(a) * mxGetN(a); }

void* checked_calloc(size_t n, size_t size) {
  void* p = mxCalloc(n, size);
  if (p == nullptr) mexErrMsgTxt(OutMemMsg);
  return p;
}

// The whole text of a character array (a shorter buffer would receive nothing under Octave).
char* copy_text(const mxArray* a) {
  const size_t n = elements(a);
  char* text = static_cast<char*>(checked_calloc(n + 1, 1));
  mxGetString(a, text, n + 1);
  return text;
}

void write_notice() {
  mexPrintf(
      "\n fitgate: MINUIT fits of MATLAB functions (MINUIT release 96.03 interface)\n"
      " [par, err, chi, errmat] = fitgate(fcnname, [fcn2name,] x0, extras...)\n\n");
}

ExtraArg classify_extra(const mxArray* a) {
  ExtraArg arg = {ExtraArg::kOther, '\0', '\0'};
  if (mxIsChar(a)) {
    arg.kind = ExtraArg::kText;
    char* text = copy_text(a);
    arg.first = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (text[0] != '\0')
      arg.second = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
    mxFree(text);
  } else if (mxIsDouble(a) && elements(a) == 1) {
    arg.kind = ExtraArg::kScalar;
  }
  return arg;
}

// The first stored value of a one-element double array; a sparse zero stores none.
double first_value(const mxArray* a) {
  if (mxIsSparse(a)) return mxGetJc(a)[1] > 0 ? mxGetPr(a)[0] : 0.0;
  return mxGetPr(a)[0];
}

// Every result the minimiser sees must be one real double, or the fit is meaningless.
double user_value(const mxArray* result) {
  if (result == nullptr || elements(result) == 0)
    mexErrMsgTxt("'User function' does not return anything");
  if (!mxIsDouble(result) || mxIsComplex(result) || mxIsSparse(result) || mxGetM(result) > 1 ||
      mxGetN(result) > 1)
    mexErrMsgTxt("'User function' must yield a real scalar");
  return mxGetPr(result)[0];
}

void build_errmat(double* matrix) {
  const size_t n = static_cast<size_t>(num_par);
  std::memset(matrix, 0, n * n * sizeof(double));
  // MINUIT's own list of variable parameters: an error of exactly 0 would not identify them.
  varpar = 0;
  for (int k = 1; k <= num_par; ++k) {
    char name[11];
    double value, error, lower, upper;
    int internal = 0;
    mnpout_(&k, name, &value, &error, &lower, &upper, &internal, 10);
    if (internal > 0) varptab[varpar++] = k - 1;
  }
  mnemat_(matrix, &num_par);
  // Parameters defined at MINUIT's prompt beyond num_par may be variable too; their share of
  // MINUIT's block has no place here and would otherwise stay in the rows of other parameters.
  const size_t block = static_cast<size_t>(varpar);
  for (size_t b = 0; b < n; ++b)
    for (size_t a = 0; a < n; ++a)
      if (a >= block || b >= block) matrix[a + b * n] = 0.0;
  // Descending order: varptab[k] >= k, so no cell is overwritten before it has been read.
  for (int a = varpar - 1; a >= 0; --a) {
    for (int b = varpar - 1; b >= 0; --b) {
      const double t = matrix[a + b * n];
      matrix[a + b * n] = 0.0;
      matrix[varptab[a] + varptab[b] * n] = t;
    }
  }
}

void store_final_results(const double* xval, double fval) {
  for (int i = 0; i < num_par; ++i) {
    parout_pr[i] = xval[i];
    if (nsx >= 2) {
      int k = i + 1;
      double eplus, eminus, eparab, globcc;
      mnerrs_(&k, &eplus, &eminus, &eparab, &globcc);
      errs_pr[i] = eparab;
    }
  }
  if (nsx >= 3) *chi_pr = fval;
  if (nsx == 4) build_errmat(ermat_pr);
}

// fcn2name(x, [aux,] fcnname, covariance); its errors are caught so that the fit goes on.
void call_second_function() {
  const int cov_slot = 2 + isthere_aux;
  AUxi[cov_slot] = mxCreateDoubleMatrix(num_par, num_par, mxREAL);
  build_errmat(mxGetPr(AUxi[cov_slot]));
  AUXO = nullptr;
  // A failure comes back as an exception object, printed nowhere; its result is never read.
  mxArray* failure = mexCallMATLABWithTrap(1, &AUXO, 3 + isthere_aux, AUxi, auxfct);
  if (failure != nullptr) {
    mxDestroyArray(failure);
  } else if (AUXO != nullptr) {
    mxDestroyArray(AUXO);
  }
  mxDestroyArray(AUxi[cov_slot]);
  AUxi[cov_slot] = nullptr;
}

void fcn(int* /*npar*/, double* /*grad*/, double* fval, double* xval, int* iflag,
         minuit_futil /*futil*/) {
  std::memcpy(mxGetPr(AUxi[0]), xval, static_cast<size_t>(num_par) * sizeof(double));
  AUXO = nullptr;
  mexCallMATLAB(1, &AUXO, 1 + isthere_aux, AUxi, thefcn);
  const double value = user_value(AUXO);
  mxDestroyArray(AUXO);
  *fval = value / (flat_erbar * flat_erbar);
  if (*iflag == 3) store_final_results(xval, *fval);
  if (*iflag == 5 && is2ndfct) call_second_function();
}

// Names of the parameters: a names copy split into words, accepted when it has one per parameter.
struct ParamNames {
  char* text = nullptr;
  int* offsets = nullptr;
  bool accepted = false;
};

// Copies the whole names text into `text` (rows x columns + 1 characters) and splits it into
// words; the word count, 0 for an empty array, -1 beyond kMaxParams words.
int parsenames(char* text, const mxArray* array, int* offsets) {
  const size_t n = elements(array);
  mxGetString(array, text, n + 1);
  return split_names(text, static_cast<int>(n), offsets);
}

ParamNames read_names(const mxArray* prhs[], int parnames_inx) {
  ParamNames names;
  const mxArray* source =
      parnames_inx ? prhs[parnames_inx] : mexGetVariablePtr("caller", "parnames");
  if (source == nullptr || elements(source) == 0) return names;
  if (!mxIsChar(source)) {
    if (parnames_inx) mexPrintf(kNamesKindWarning, parnames_inx + 1);
    return names;
  }
  names.text = static_cast<char*>(checked_calloc(elements(source) + 1, 1));
  names.offsets = static_cast<int*>(checked_calloc(kMaxParams, sizeof(int)));
  if (parsenames(names.text, source, names.offsets) == num_par) {
    names.accepted = true;
  } else {
    mexPrintf(kNamesCountWarning);
  }
  return names;
}

StepBounds read_stepbounds(const mxArray* prhs[], int stepbounds_inx) {
  StepBounds sb;
  const mxArray* source =
      stepbounds_inx ? prhs[stepbounds_inx] : mexGetVariablePtr("caller", "stepbounds");
  if (source == nullptr || elements(source) == 0) return sb;
  if (!mxIsDouble(source) || mxIsSparse(source)) {
    if (stepbounds_inx) mexPrintf(kMatrixKindWarning, stepbounds_inx + 1);
    return sb;
  }
  const StepBoundsCheck check = check_stepbounds(mxGetPr(source), static_cast<int>(mxGetM(source)),
                                                 static_cast<int>(mxGetN(source)), num_par, &sb);
  if (check.bad_index) mexPrintf(kIndexWarning);
  if (check.extra_columns) mexPrintf(kExtraColumnsWarning);
  if (check.one_column) mexPrintf(kOneColumnWarning);
  return sb;
}

// The command string, or null when there is none; from -c it also selects batch mode.
char* read_commands(const mxArray* prhs[], int commands_inx) {
  const mxArray* source =
      commands_inx ? prhs[commands_inx] : mexGetVariablePtr("caller", "commands");
  if (source == nullptr || elements(source) == 0) return nullptr;
  if (!mxIsChar(source)) {
    if (commands_inx) mexPrintf(kCommandsKindWarning, commands_inx + 1);
    return nullptr;
  }
  if (commands_inx) isbatch = 1;
  return copy_text(source);
}

void set_title() {
  const size_t size = std::strlen(thefcn) + 128;
  tmpstr = static_cast<char*>(checked_calloc(size, 1));
  const std::time_t now = std::time(nullptr);
  const char* when = std::ctime(&now);
  std::snprintf(tmpstr, size, "FITGATE: run no. %d, fcn=\"%s\", %s", fitgate_run, thefcn,
                when != nullptr ? when : "\n");
  mnseti_(tmpstr, std::strlen(tmpstr));
  mxFree(tmpstr);
  tmpstr = nullptr;
}

void define_parameters(const double* x0, const ParamNames& names, const StepBounds& sb) {
  for (int p = 1; p <= num_par; ++p) {
    double value = x0[p - 1];
    double step, lower, upper;
    param_step_bounds(sb, p, value, &step, &lower, &upper);
    const char* name = param_name;
    if (names.accepted) {
      name = names.text + names.offsets[p - 1];
    } else {
      default_param_name(p, param_name);
    }
    int ierflg = 0;
    mnparm_(&p, name, &value, &step, &lower, &upper, &ierflg, std::strlen(name));
  }
}

void execute(const char* command, double* args, int nargs) {
  int ierflg = 0;
  mnexcm_(fcn, command, args, &nargs, &ierflg, nullptr, std::strlen(command));
}

void run_batch(char* commands) {
  double args[kMaxCommandArgs] = {};
  if (commands != nullptr) {
    char command[kCommandSize];
    int nargs = 0;
    char* pos = commands;
    int taken;
    while ((taken = getcmd(pos, command, args, &nargs)) >= 0) {
      pos += taken;
      execute(command, args, nargs);
    }
    if (taken == kCommandTooLong) mexPrintf(kCommandTooLongWarning);
  } else {
    execute("MINI", args, 0);
    execute("IMPROVE", args, 0);
  }
  execute("RETURN", args, 0);
}

void check_arguments(int nlhs, int nrhs, const mxArray* prhs[]) {
  if (nlhs > 4) mexErrMsgTxt("Too many output arguments (4 at most).");
  is2ndfct = (nrhs >= 2 && mxIsChar(prhs[1])) ? 1 : 0;
  if (nrhs < is2ndfct + 2) mexErrMsgTxt("Too few input arguments");
  if (!mxIsChar(prhs[0])) mexErrMsgTxt("Function name must be a string.");
  if (elements(prhs[0]) >= 256 || (is2ndfct && elements(prhs[1]) >= 256))
    mexErrMsgTxt("Function name too long.");
  // A sparse x0 does not store its values as a vector: refused rather than misread.
  const mxArray* x0 = prhs[is2ndfct + 1];
  const size_t m = mxGetM(x0), n = mxGetN(x0);
  if (!mxIsDouble(x0) || mxIsSparse(x0) || (m >= n && n != 1) || (m < n && m != 1))
    mexErrMsgTxt("Initial guess matrix must be a vector");
  if ((m > n ? m : n) > kMaxParams) {
    mexPrintf("Minuit minimizes functions of %d parameters at most.\n", kMaxParams);
    mexErrMsgTxt("");
  }
}

ExtrasChoice sort_call_extras(int nrhs, const mxArray* prhs[]) {
  ExtraArg* args =
      static_cast<ExtraArg*>(checked_calloc(static_cast<size_t>(nrhs), sizeof(ExtraArg)));
  for (int i = is2ndfct + 2; i < nrhs; ++i) args[i] = classify_extra(prhs[i]);
  ExtrasChoice choice;
  const ExtrasStatus status = sort_extras(args, is2ndfct + 2, nrhs, &choice);
  mxFree(args);
  if (status == kUnknownSwitch) mexErrMsgTxt("Unknown option switch");
  if (status == kUnmatchedSwitch) mexErrMsgTxt("Unmatched option switch");
  // Every value is divided by the squared error bar: 0, NaN or infinity would make it meaningless.
  if (choice.isthere_err) {
    const double e = first_value(prhs[choice.err_inx]);
    if (!(e != 0.0 && e - e == 0.0)) mexErrMsgTxt("Error bar must be a finite non-zero number.");
  }
  return choice;
}

void create_outputs(int nlhs, mxArray* plhs[], const mxArray* x0) {
  const size_t m = mxGetM(x0), n = mxGetN(x0);
  plhs[0] = mxCreateDoubleMatrix(m, n, mxREAL);
  parout_pr = mxGetPr(plhs[0]);
  if (nlhs >= 2) {
    plhs[1] = mxCreateDoubleMatrix(m, n, mxREAL);
    errs_pr = mxGetPr(plhs[1]);
  }
  if (nlhs >= 3) {
    plhs[2] = mxCreateDoubleMatrix(1, 1, mxREAL);
    chi_pr = mxGetPr(plhs[2]);
  }
  if (nlhs == 4) {
    plhs[3] = mxCreateDoubleMatrix(num_par, num_par, mxREAL);
    ermat_pr = mxGetPr(plhs[3]);
  }
}

void probe_user_function() {
  AUXO = nullptr;
  mexCallMATLAB(1, &AUXO, isthere_aux + 1, AUxi, thefcn);
  user_value(AUXO);
  mxDestroyArray(AUXO);
  AUXO = nullptr;
}

// At `clear fitgate` and at the host's exit: the save file complete and closed, not left open
// by a module that is gone.
void close_units_at_exit() { mnio_close_units(); }

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (fit_running) mexErrMsgTxt(kNestedFitMsg);
  const RunningFit running;
  mexAtExit(close_units_at_exit);
  check_arguments(nlhs, nrhs, prhs);
  const ExtrasChoice choice = sort_call_extras(nrhs, prhs);
  isbatch = choice.isbatch;
  isthere_err = choice.isthere_err;
  isthere_aux = choice.isthere_aux;
  err_inx = choice.err_inx;
  auxpar_inx = choice.auxpar_inx;

  if (fitgate_run == 0) write_notice();
  ++fitgate_run;

  const mxArray* x0 = prhs[is2ndfct + 1];
  num_par = static_cast<int>(elements(x0));
  flat_erbar = isthere_err ? first_value(prhs[err_inx]) : 1.0;
  AUxi[1] = AUxi[2] = AUxi[3] = nullptr;
  if (isthere_aux) AUxi[1] = const_cast<mxArray*>(prhs[auxpar_inx]);
  if (is2ndfct) AUxi[1 + isthere_aux] = const_cast<mxArray*>(prhs[0]);

  nsx = nlhs;
  create_outputs(nlhs, plhs, x0);
  thefcn = copy_text(prhs[0]);
  auxfct = is2ndfct ? copy_text(prhs[1]) : nullptr;
  AUxi[0] = mxCreateDoubleMatrix(mxGetM(x0), mxGetN(x0), mxREAL);
  std::memcpy(mxGetPr(AUxi[0]), mxGetPr(x0), static_cast<size_t>(num_par) * sizeof(double));

  probe_user_function();
  ParamNames names = read_names(prhs, choice.parnames_inx);
  const StepBounds sb = read_stepbounds(prhs, choice.stepbounds_inx);
  char* commands = read_commands(prhs, choice.commands_inx);

  INTR_valore = isbatch ? 0 : 1;
  install_console_hooks();
  mninit_(&iin, &iout, &ipu);
  set_title();
  define_parameters(mxGetPr(x0), names, sb);
  if (isbatch) {
    run_batch(commands);
  } else {
    mnintr_(fcn, nullptr);
  }

  if (commands != nullptr) mxFree(commands);
  if (names.accepted) {
    mxFree(names.offsets);
    mxFree(names.text);
  }
  if (auxfct != nullptr) mxFree(auxfct);
  mxFree(thefcn);
  mxDestroyArray(AUxi[0]);
  AUxi[0] = nullptr;
  doflush(ipu);
}
