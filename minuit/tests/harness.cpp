// Test driver of the engine: a captured console, the problem FCN and a whole fit.
#include "harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mnio.h"

namespace mntest {

namespace {

// The hooks write and read these strings. Only capture_console clears them, so one capture gathers
// the output of several fits.
std::string output, input;
size_t input_pos = 0;
// Borrowed, so the problem must outlive the fit that uses it.
const Problem* current = nullptr;
long calls = 0;
std::vector<int> finals;
std::vector<double> final_values;
int intrac_value = 0;
}  // namespace
int& intrac_ref() { return intrac_value; }
namespace {

bool console(FILE* s) { return s == stdout || s == stderr; }

int cap_getc(FILE* s) {
  if (s != stdin) return std::getc(s);
  if (input_pos >= input.size()) return EOF;
  // The cast keeps byte 0xFF at 255, distinct from EOF.
  return static_cast<unsigned char>(input[input_pos++]);
}
int cap_ungetc(int c, FILE* s) {
  if (s != stdin) return std::ungetc(c, s);
  if (input_pos == 0) return EOF;
  input[--input_pos] = static_cast<char>(c);
  return c;
}
int cap_putc(int c, FILE* s) {
  if (!console(s)) return std::putc(c, s);
  output.push_back(static_cast<char>(c));
  return c;
}
int cap_fputs(const char* t, FILE* s) {
  if (!console(s)) return std::fputs(t, s);
  output += t;
  return 1;
}
int cap_fprintf(FILE* s, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Room for 4096 characters and the terminator; longer text is cut, while the value returned for
  // the console is still the full length.
  char buf[4097];
  const int r = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (!console(s)) return std::fputs(buf, s);
  output += buf;
  return r;
}

}  // namespace

void capture_console(const std::string& in) {
  output.clear();
  input = in;
  input_pos = 0;
  // Static so that the address handed over stays valid after this function returns.
  static const mnio_hooks hooks = {cap_getc, cap_ungetc, cap_putc, cap_fputs, cap_fprintf};
  mnio_set_hooks(&hooks);
}

std::string captured_output() { return output; }

void release_console() { mnio_set_hooks(nullptr); }

void use_problem(const Problem* p) {
  current = p;
  calls = 0;
  finals.clear();
  final_values.clear();
}

void problem_fcn(int*, double*, double* fval, double* x, int* iflag, minuit_futil) {
  ++calls;
  *fval = current != nullptr ? current->f(x) : 0.0;
  // Both lists grow together, so equal indices belong to the same call.
  if (*iflag == 3) {
    finals.push_back(*iflag);
    final_values.push_back(*fval);
  }
}

long problem_calls() { return calls; }
const std::vector<int>& problem_final_flags() { return finals; }
void set_intrac(int value) { intrac_value = value; }

FitResult run_fit(const Problem& p, const std::vector<Command>& commands, int print_level,
                  int interactive) {
  use_problem(&p);
  set_intrac(interactive);
  int ird = 5, iwr = 6, isav = 7;
  mninit_(&ird, &iwr, &isav);
  double level = print_level;
  int one = 1, ierr = 0;
  // Set before the parameters are defined, so the level already applies to what mnparm_ prints.
  mnexcm_(problem_fcn, "SET PRINT", &level, &one, &ierr, nullptr, 9);
  for (size_t i = 0; i < p.start.size(); ++i) {
    int num = static_cast<int>(i) + 1;
    char name[32];
    std::snprintf(name, sizeof name, "p%zu", i + 1);
    double v = p.start[i], st = p.step[i], lo = p.lower[i], hi = p.upper[i];
    mnparm_(&num, name, &v, &st, &lo, &hi, &ierr, std::strlen(name));
  }
  FitResult r;
  for (const Command& c : commands) {
    // A copy, because the commands are const and the interface takes a pointer to mutable doubles.
    std::vector<double> args = c.args;
    int n = static_cast<int>(args.size());
    mnexcm_(problem_fcn, c.text.c_str(), args.empty() ? nullptr : args.data(), &n, &r.ierflg,
            nullptr, c.text.size());
    // Stops at the first command with a nonzero flag below 10, leaving that flag in r.ierflg for
    // the caller. A failing SET does not stop the run, nor do flags of 10 and above.
    if (r.ierflg != 0 && c.text.compare(0, 3, "SET") != 0 && r.ierflg < 10) break;
  }
  const int n = static_cast<int>(p.start.size());
  r.x.resize(n);
  r.err.resize(n);
  for (int i = 0; i < n; ++i) {
    int num = i + 1, iv;
    char name[10];
    double val, err, lo, hi;
    mnpout_(&num, name, &val, &err, &lo, &hi, &iv, sizeof name);
    r.x[i] = val;
    double ep, em, gcc;
    mnerrs_(&num, &ep, &em, &r.err[i], &gcc);
  }
  double up;
  int nparx;
  // This call must come before the matrix is sized, as it supplies npari; fixed and constant
  // parameters are not counted in it.
  mnstat_(&r.fmin, &r.edm, &up, &r.npari, &nparx, &r.istat);
  r.cov.assign(static_cast<size_t>(r.npari) * r.npari, 0.0);
  if (r.npari > 0) {
    std::vector<double> e(static_cast<size_t>(r.npari) * r.npari, 0.0);
    int nd = r.npari;
    mnemat_(e.data(), &nd);
    // The engine fills the matrix by columns: with npari 3, row 0 column 1 is e[3] and goes to
    // cov[1].
    for (int a = 0; a < r.npari; ++a)
      for (int b = 0; b < r.npari; ++b) r.cov[a * r.npari + b] = e[b * r.npari + a];
  }
  r.calls = calls;
  r.final_flags = finals;
  r.final_values = final_values;
  return r;
}

}  // namespace mntest

namespace mntest {
int& intrac_ref();
}
// C linkage gives the plain symbol name; the value is the one last set by set_intrac or run_fit.
extern "C" int intrac_(void) { return mntest::intrac_ref(); }
