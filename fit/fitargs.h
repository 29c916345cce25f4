// MATLAB-free parts of a fit call's set-up: sorting the extras, parameter names, steps and bounds.
#ifndef MUSR_FIT_FITARGS_H
#define MUSR_FIT_FITARGS_H

enum { kMaxParams = 150, kParamNameSize = 8 };

// What the sorting needs to know of one extra argument.
struct ExtraArg {
  enum Kind { kText, kScalar, kOther } kind;
  char first;  // lower-cased first two characters of a text, NUL when missing
  char second;
};

// Positions are 0-based among all arguments of the call; 0 means "not given".
struct ExtrasChoice {
  int isbatch = 0;
  int isthere_err = 0;
  int isthere_aux = 0;
  int err_inx = 0;
  int auxpar_inx = 0;
  int commands_inx = 0;
  int parnames_inx = 0;
  int stepbounds_inx = 0;
};

enum ExtrasStatus { kExtrasOk, kUnknownSwitch, kUnmatchedSwitch };

// Sorts args[first .. nargs-1] (indexed by their position in the call).
ExtrasStatus sort_extras(const ExtraArg* args, int first, int nargs, ExtrasChoice* choice);

// Splits `text` (n characters) into words in place; returns the word count, 0 for n <= 0,
// -1 when a word beyond kMaxParams begins. At most kMaxParams offsets are stored.
int split_names(char* text, int n, int* offsets);

// "Par  #1", "Par #12", "Par#123": always 7 characters and a NUL.
void default_param_name(int p, char* name);

// Step used when none is given: 1 % of the start value, at least 1e-5.
double default_step(double start);

// A steps-and-bounds matrix (column-major, rows x cols) once its first column has been checked.
struct StepBounds {
  const double* data = nullptr;
  int inxno = 0;       // rows: the distance between two columns of one row
  int step_col = -1;   // 0-based column, -1 when no step column is in use
  int lower_col = -1;  // the upper bound is the column after it
};

struct StepBoundsCheck {
  bool bad_index = false;
  bool extra_columns = false;
  bool one_column = false;
};

// Checks the parameter numbers of column 1 and selects the columns in use (none when a number
// lies outside 1..num_par).
StepBoundsCheck check_stepbounds(const double* data, int rows, int cols, int num_par,
                                 StepBounds* sb);

// Step and bounds of parameter p (1-based) starting at `start`.
void param_step_bounds(const StepBounds& sb, int p, double start, double* step, double* lower,
                       double* upper);

#endif
