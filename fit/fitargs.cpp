// Sorting of fitgate's extra arguments and the parameter names, steps and bounds handed to MINUIT.
#include "fitargs.h"

#include <cmath>
#include <cstdio>

// One pass from left to right fills the choice without clearing it first, so the caller must pass
// a fresh one. Because 0 means "not given", first has to be at least 1.
ExtrasStatus sort_extras(const ExtraArg* args, int first, int nargs, ExtrasChoice* choice) {
  for (int i = first; i < nargs; ++i) {
    const ExtraArg& a = args[i];
    if (a.kind == ExtraArg::kText) {
      if (a.first == '-') {
        int* value_inx = nullptr;
        switch (a.second) {
          case 'a':
            break;
          case 'b':
            choice->isbatch = 1;
            break;
          case 'c':
            value_inx = &choice->commands_inx;
            break;
          case 'n':
            value_inx = &choice->parnames_inx;
            break;
          case 's':
            value_inx = &choice->stepbounds_inx;
            break;
          default:
            return kUnknownSwitch;
        }
        if (value_inx != nullptr) {
          // The argument after such a switch is consumed whatever its kind, so a scalar following
          // -n never becomes an error bar.
          if (i + 1 >= nargs) return kUnmatchedSwitch;
          *value_inx = ++i;
        }
      } else if (a.first == 'b') {
        choice->isbatch = 1;
      }
    } else if (a.kind == ExtraArg::kScalar) {
      // A later scalar takes over as error bar and the earlier one becomes the auxiliary argument.
      if (choice->isthere_err) {
        // Scalars at positions 2, 3 and 4 end with err_inx 4 and auxpar_inx 3; the one at 2 is
        // dropped.
        choice->isthere_aux = 1;
        choice->auxpar_inx = choice->err_inx;
      }
      choice->isthere_err = 1;
      choice->err_inx = i;
    } else {
      choice->isthere_aux = 1;
      choice->auxpar_inx = i;
    }
  }
  return kExtrasOk;
}

namespace {
bool is_name_separator(char c) {
  return c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\n';
}
}  // namespace

// Runs of separators make no empty words: "a,b  c" gives offsets 0, 2 and 5. The last word ends
// only at the NUL the caller keeps at text[n].
int split_names(char* text, int n, int* offsets) {
  if (n <= 0) return 0;
  int words = 0;
  bool in_word = false;
  for (int j = 0; j < n; ++j) {
    if (is_name_separator(text[j])) {
      text[j] = '\0';
      in_word = false;
    } else if (!in_word) {
      if (words == kMaxParams) return -1;
      offsets[words++] = j;
      in_word = true;
    }
  }
  return words;
}

void default_param_name(int p, char* name) {
  std::snprintf(name, kParamNameSize, "Par%4d", p);
  // The number is padded on the left, so the search from the end finds the blank next to it: "Par
  // 1" becomes "Par  #1".
  for (int k = kParamNameSize - 2; k >= 3; --k) {
    if (name[k] == ' ') {
      name[k] = '#';
      break;
    }
  }
}

double default_step(double start) {
  const double step = 0.01 * std::fabs(start);
  // The floor keeps a start value of 0 from giving a step of 0.
  return step < 1.0e-5 ? 1.0e-5 : step;
}

namespace {
// The parameter number of a column-1 entry, truncated toward zero; 0 when outside 1..num_par.
int param_number(double v, int num_par) {
  // Written as a negated range test so that NaN fails too, and done before the cast. With num_par
  // 3, 3.9 passes as 3.
  if (!(v >= 1.0 && v < num_par + 1.0)) return 0;
  return static_cast<int>(v);
}
}  // namespace

StepBoundsCheck check_stepbounds(const double* data, int rows, int cols, int num_par,
                                 StepBounds* sb) {
  StepBoundsCheck check;
  *sb = StepBounds();
  for (int r = 0; r < rows; ++r) {
    // Column 1 is the first rows entries of data; one bad number rejects the whole matrix.
    if (param_number(data[r], num_par) == 0) {
      check.bad_index = true;
      break;
    }
  }
  if (!check.bad_index && cols >= 2) {
    sb->data = data;
    sb->inxno = rows;
    if (cols == 2 || cols >= 4) sb->step_col = 1;
    if (cols == 3) sb->lower_col = 1;
    if (cols >= 4) sb->lower_col = 2;
  }
  check.extra_columns = cols > 4;
  check.one_column = cols == 1;
  return check;
}

void param_step_bounds(const StepBounds& sb, int p, double start, double* step, double* lower,
                       double* upper) {
  *step = default_step(start);
  *lower = 0.0;
  *upper = 0.0;
  if (sb.data == nullptr) return;
  int row = -1;
  for (int r = 0; r < sb.inxno; ++r) {
    // Truncates as param_number does, so 2.7 matches parameter 2. Of duplicate rows the first
    // counts.
    if (static_cast<int>(sb.data[r]) == p) {
      row = r;
      break;
    }
  }
  if (row < 0) return;
  // With 3 rows, column 2 of row 1 is element 7.
  const auto at = [&](int col) { return sb.data[static_cast<long>(col) * sb.inxno + row]; };
  // A negative or NaN step keeps the default, while 0 is passed on as given.
  if (sb.step_col >= 0 && at(sb.step_col) >= 0.0) *step = at(sb.step_col);
  if (sb.lower_col >= 0) {
    *lower = at(sb.lower_col);
    *upper = at(sb.lower_col + 1);
  }
}
