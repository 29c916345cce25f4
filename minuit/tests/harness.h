// Drives the engine through its Fortran interface for the tests: console capture and one fit.
#ifndef MUSR_MINUIT_TESTS_HARNESS_H
#define MUSR_MINUIT_TESTS_HARNESS_H

#include <string>
#include <vector>

#include "minuit.h"
#include "problems.h"

namespace mntest {

// Console capture: output to stdout/stderr goes to a string, input comes from a string.
void capture_console(const std::string& input = "");
std::string captured_output();
void release_console();

struct FitResult {
  std::vector<double> x, err, cov;  // cov: external, n x n row-major (variable parameters only)
  double fmin = 0, edm = 0;
  int istat = 0, npari = 0, ierflg = 0;
  long calls = 0;
  std::vector<int> final_flags;      // IFLAG 3 calls seen
  std::vector<double> final_values;  // their function values
};

// Sets the engine up with the problem's parameters (print level given) and runs commands.
struct Command {
  std::string text;
  std::vector<double> args;
};
FitResult run_fit(const Problem& p, const std::vector<Command>& commands, int print_level = -1,
                  int interactive = 0);

// The FCN used by run_fit, for tests that call the interface themselves.
void use_problem(const Problem* p);
void problem_fcn(int* npar, double* grad, double* fval, double* x, int* iflag, minuit_futil);
long problem_calls();
const std::vector<int>& problem_final_flags();
void set_intrac(int value);

}  // namespace mntest

#endif
