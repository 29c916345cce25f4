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

// Module state, kept across calls by design: the run counter (the notice is due while it is 0)
// and the one-fit-at-a-time flag. All else a call needs lives in its FitCall.
int fitgate_run = 0;
// The minimiser holds one fit: a fitgate call from the user function or the second function would
// reset it under the running fit, so such a call is refused before it touches anything.
bool fit_running = false;
const char kNestedFitMsg[] = "Cannot start a fit from inside a running fit.";

constexpr int iin = 5;  // MINUIT's input, output and save units
constexpr int iout = 6;
constexpr int ipu = 7;
const char OutMemMsg[] = "Out of memory";

// One fitgate call's state: set up by mexFunction and handed to the minimiser as FCN's user slot,
// which the minimiser passes to every fcn call untouched (as GSL's params, NLopt's f_data).
struct FitCall {
  int num_par = 0;          // elements of x0
  double flat_erbar = 1.0;  // the error bar: every value is divided by its square
  int nsx = 0;              // outputs requested
  int is2ndfct = 0;         // the second argument names a second function
  int isthere_aux = 0;      // an auxiliary argument was given
  // Right-hand sides of the user-function calls: x, [aux,] and for the second function fcnname
  // and the covariance matrix.
  mxArray* AUxi[4] = {};
  mxArray* AUXO = nullptr;  // the latest result
  char* thefcn = nullptr;
  char* auxfct = nullptr;       // only with a second function
  double* parout_pr = nullptr;  // data of the outputs par, err, chi, errmat
  double* errs_pr = nullptr;
  double* chi_pr = nullptr;
  double* ermat_pr = nullptr;
};

// The slot is typed as a routine but the minimiser never calls it, so it carries a data pointer.
static_assert(sizeof(minuit_futil) == sizeof(FitCall*), "the user slot must hold a pointer");
minuit_futil user_slot(FitCall* call) { return reinterpret_cast<minuit_futil>(call); }
FitCall* call_in(minuit_futil slot) { return reinterpret_cast<FitCall*>(slot); }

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

// MINUIT's covariance of the variable parameters, in external numbering: num_par x num_par with
// zero rows and columns for the parameters that are not variable.
void build_errmat(const FitCall& call, double* matrix) {
  int num_par = call.num_par;  // MNEMAT takes the leading dimension by reference
  const size_t n = static_cast<size_t>(num_par);
  std::memset(matrix, 0, n * n * sizeof(double));
  // MINUIT's own list of variable parameters: an error of exactly 0 would not identify them.
  int varptab[kMaxParams];
  int varpar = 0;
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

void store_final_results(const FitCall& call, const double* xval, double fval) {
  for (int i = 0; i < call.num_par; ++i) {
    call.parout_pr[i] = xval[i];
    if (call.nsx >= 2) {
      int k = i + 1;
      double eplus, eminus, eparab, globcc;
      mnerrs_(&k, &eplus, &eminus, &eparab, &globcc);
      call.errs_pr[i] = eparab;
    }
  }
  if (call.nsx >= 3) *call.chi_pr = fval;
  if (call.nsx == 4) build_errmat(call, call.ermat_pr);
}

// fcn2name(x, [aux,] fcnname, covariance); its errors are caught so that the fit goes on.
void call_second_function(FitCall* call) {
  const int cov_slot = 2 + call->isthere_aux;
  call->AUxi[cov_slot] = mxCreateDoubleMatrix(call->num_par, call->num_par, mxREAL);
  build_errmat(*call, mxGetPr(call->AUxi[cov_slot]));
  call->AUXO = nullptr;
  // A failure comes back as an exception object, printed nowhere; its result is never read.
  mxArray* failure =
      mexCallMATLABWithTrap(1, &call->AUXO, 3 + call->isthere_aux, call->AUxi, call->auxfct);
  if (failure != nullptr) {
    mxDestroyArray(failure);
  } else if (call->AUXO != nullptr) {
    mxDestroyArray(call->AUXO);
  }
  mxDestroyArray(call->AUxi[cov_slot]);
  call->AUxi[cov_slot] = nullptr;
}

// The user function's value at x (the data of AUxi slot 0), checked to be one real double.
double call_user_function(FitCall* call) {
  call->AUXO = nullptr;
  mexCallMATLAB(1, &call->AUXO, 1 + call->isthere_aux, call->AUxi, call->thefcn);
  const double value = user_value(call->AUXO);
  mxDestroyArray(call->AUXO);
  call->AUXO = nullptr;
  return value;
}

void fcn(int* /*npar*/, double* /*grad*/, double* fval, double* xval, int* iflag,
         minuit_futil futil) {
  FitCall* call = call_in(futil);
  std::memcpy(mxGetPr(call->AUxi[0]), xval, static_cast<size_t>(call->num_par) * sizeof(double));
  *fval = call_user_function(call) / (call->flat_erbar * call->flat_erbar);
  if (*iflag == 3) store_final_results(*call, xval, *fval);
  if (*iflag == 5 && call->is2ndfct) call_second_function(call);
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

ParamNames read_names(const mxArray* prhs[], int parnames_inx, int num_par) {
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

StepBounds read_stepbounds(const mxArray* prhs[], int stepbounds_inx, int num_par) {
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
char* read_commands(const mxArray* prhs[], int commands_inx, int* isbatch) {
  const mxArray* source =
      commands_inx ? prhs[commands_inx] : mexGetVariablePtr("caller", "commands");
  if (source == nullptr || elements(source) == 0) return nullptr;
  if (!mxIsChar(source)) {
    if (commands_inx) mexPrintf(kCommandsKindWarning, commands_inx + 1);
    return nullptr;
  }
  if (commands_inx) *isbatch = 1;
  return copy_text(source);
}

// MINUIT afresh, with the units of fitgate's console and save file.
void start_minuit() {
  int units[] = {iin, iout, ipu};  // taken by reference, as Fortran passes them
  mninit_(&units[0], &units[1], &units[2]);
}

void set_title(const char* thefcn) {
  const size_t size = std::strlen(thefcn) + 128;
  char* tmpstr = static_cast<char*>(checked_calloc(size, 1));
  const std::time_t now = std::time(nullptr);
  const char* when = std::ctime(&now);
  std::snprintf(tmpstr, size, "FITGATE: run no. %d, fcn=\"%s\", %s", fitgate_run, thefcn,
                when != nullptr ? when : "\n");
  mnseti_(tmpstr, std::strlen(tmpstr));
  mxFree(tmpstr);
}

void define_parameters(int num_par, const double* x0, const ParamNames& names,
                       const StepBounds& sb) {
  char param_name[kParamNameSize];  // the default name, built anew for each parameter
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

void execute(FitCall* call, const char* command, double* args, int nargs) {
  int ierflg = 0;
  mnexcm_(fcn, command, args, &nargs, &ierflg, user_slot(call), std::strlen(command));
}

void run_batch(FitCall* call, char* commands) {
  double args[kMaxCommandArgs] = {};
  if (commands != nullptr) {
    char command[kCommandSize];
    int nargs = 0;
    char* pos = commands;
    int taken;
    while ((taken = getcmd(pos, command, args, &nargs)) >= 0) {
      pos += taken;
      execute(call, command, args, nargs);
    }
    if (taken == kCommandTooLong) mexPrintf(kCommandTooLongWarning);
  } else {
    execute(call, "MINI", args, 0);
    execute(call, "IMPROVE", args, 0);
  }
  execute(call, "RETURN", args, 0);
}

// Returns is2ndfct: 1 when the second argument names a second function.
int check_arguments(int nlhs, int nrhs, const mxArray* prhs[]) {
  if (nlhs > 4) mexErrMsgTxt("Too many output arguments (4 at most).");
  const int is2ndfct = (nrhs >= 2 && mxIsChar(prhs[1])) ? 1 : 0;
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
  return is2ndfct;
}

ExtrasChoice sort_call_extras(int nrhs, const mxArray* prhs[], int is2ndfct) {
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

void create_outputs(FitCall* call, int nlhs, mxArray* plhs[], const mxArray* x0) {
  const size_t m = mxGetM(x0), n = mxGetN(x0);
  plhs[0] = mxCreateDoubleMatrix(m, n, mxREAL);
  call->parout_pr = mxGetPr(plhs[0]);
  if (nlhs >= 2) {
    plhs[1] = mxCreateDoubleMatrix(m, n, mxREAL);
    call->errs_pr = mxGetPr(plhs[1]);
  }
  if (nlhs >= 3) {
    plhs[2] = mxCreateDoubleMatrix(1, 1, mxREAL);
    call->chi_pr = mxGetPr(plhs[2]);
  }
  if (nlhs == 4) {
    plhs[3] = mxCreateDoubleMatrix(call->num_par, call->num_par, mxREAL);
    call->ermat_pr = mxGetPr(plhs[3]);
  }
}

// At `clear fitgate` and at the host's exit: the save file complete and closed, not left open
// by a module that is gone.
void close_units_at_exit() { mnio_close_units(); }

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (fit_running) mexErrMsgTxt(kNestedFitMsg);
  const RunningFit running;
  mexAtExit(close_units_at_exit);
  FitCall call;
  call.is2ndfct = check_arguments(nlhs, nrhs, prhs);
  ExtrasChoice choice = sort_call_extras(nrhs, prhs, call.is2ndfct);
  call.isthere_aux = choice.isthere_aux;

  if (fitgate_run == 0) write_notice();
  ++fitgate_run;

  const mxArray* x0 = prhs[call.is2ndfct + 1];
  call.num_par = static_cast<int>(elements(x0));
  if (choice.isthere_err) call.flat_erbar = first_value(prhs[choice.err_inx]);
  if (call.isthere_aux) call.AUxi[1] = const_cast<mxArray*>(prhs[choice.auxpar_inx]);
  if (call.is2ndfct) call.AUxi[1 + call.isthere_aux] = const_cast<mxArray*>(prhs[0]);

  call.nsx = nlhs;
  create_outputs(&call, nlhs, plhs, x0);
  call.thefcn = copy_text(prhs[0]);
  if (call.is2ndfct) call.auxfct = copy_text(prhs[1]);
  call.AUxi[0] = mxCreateDoubleMatrix(mxGetM(x0), mxGetN(x0), mxREAL);
  std::memcpy(mxGetPr(call.AUxi[0]), mxGetPr(x0),
              static_cast<size_t>(call.num_par) * sizeof(double));

  call_user_function(&call);  // the probe: the user function must yield a real scalar at x0
  ParamNames names = read_names(prhs, choice.parnames_inx, call.num_par);
  const StepBounds sb = read_stepbounds(prhs, choice.stepbounds_inx, call.num_par);
  char* commands = read_commands(prhs, choice.commands_inx, &choice.isbatch);

  INTR_valore = choice.isbatch ? 0 : 1;
  install_console_hooks();
  start_minuit();
  set_title(call.thefcn);
  define_parameters(call.num_par, mxGetPr(x0), names, sb);
  if (choice.isbatch) {
    run_batch(&call, commands);
  } else {
    mnintr_(fcn, user_slot(&call));
  }

  if (commands != nullptr) mxFree(commands);
  if (names.accepted) {
    mxFree(names.offsets);
    mxFree(names.text);
  }
  if (call.auxfct != nullptr) mxFree(call.auxfct);
  mxFree(call.thefcn);
  mxDestroyArray(call.AUxi[0]);
  doflush(ipu);
}
