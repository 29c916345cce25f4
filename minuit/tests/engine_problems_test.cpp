// The engine on the table of problems: every minimising command at every strategy.
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace mntest {
namespace {

// The label is more than trace text: the table test compares it with "SIMPLEX+HESSE" to decide
// whether a HESSE still has to be appended, so change both places together.
struct CommandRun {
  std::string label;
  std::vector<Command> commands;
};

// The strategy goes first because it must be in force when the minimiser starts. A zero maxcalls
// gives an empty limit, so the command is sent without arguments; wood's 5000 becomes MIGRAD 5000.
std::vector<CommandRun> runs_for(const Problem& p, int strategy) {
  const double st = strategy;
  const std::vector<double> limit =
      p.maxcalls > 0 ? std::vector<double>{p.maxcalls} : std::vector<double>{};
  std::vector<CommandRun> runs = {
      {"MIGRAD", {{"SET STRATEGY", {st}}, {"MIGRAD", limit}}},
      {"MINIMIZE", {{"SET STRATEGY", {st}}, {"MINIMIZE", limit}}},
  };
  if (p.simplex_ok)
    runs.push_back(
        {"SIMPLEX+HESSE", {{"SET STRATEGY", {st}}, {"SIMPLEX", {10000, 1e-7}}, {"HESSE", {}}}});
  return runs;
}

void check(const Problem& p, const FitResult& r, const std::string& what) {
  SCOPED_TRACE(p.name + " " + what);
  const size_t n = p.start.size();
  for (size_t i = 0; i < n && !p.xmin.empty(); ++i) EXPECT_NEAR(r.x[i], p.xmin[i], p.xtol) << i;
  EXPECT_NEAR(r.fmin, p.fmin, p.ftol + 1e-6 * std::fabs(p.fmin));
  if (p.cov.empty()) return;
  // The indexing below needs all parameters variable, since r.cov is npari x npari. On a mismatch
  // ASSERT leaves only this function, and the caller's loop goes on.
  ASSERT_EQ(r.npari, static_cast<int>(n));
  for (size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(r.err[i], std::sqrt(p.cov[i * n + i]), p.covtol * std::sqrt(p.cov[i * n + i]))
        << "error " << i;
    for (size_t j = 0; j < n; ++j) {
      // Scaling by both errors keeps the tolerance above zero where the covariance is 0: elements
      // 0 and 3 of quadratic4 give sqrt(4 * 1) = 2, hence 2 * 0.01 * 2 = 0.04.
      const double scale = std::sqrt(p.cov[i * n + i] * p.cov[j * n + j]);
      EXPECT_NEAR(r.cov[i * n + j], p.cov[i * n + j], 2 * p.covtol * scale) << i << "," << j;
    }
  }
}

class ProblemTable : public ::testing::TestWithParam<int> {};

TEST_P(ProblemTable, EveryCommandAtEveryStrategy) {
  // Copied out because problem_table() returns a temporary; run_fit also keeps a pointer to p
  // while the engine runs.
  const Problem p = problem_table()[GetParam()];
  capture_console();
  for (int strategy : p.strategies)
    for (const CommandRun& run : runs_for(p, strategy)) {
      std::vector<Command> cmds = run.commands;
      if (run.label != "SIMPLEX+HESSE") cmds.push_back({"HESSE", {}});
      const FitResult r = run_fit(p, cmds);
      // run_fit breaks off at a command that returns 4, so a failed MIGRAD is still visible here
      // and not overwritten by the HESSE after it.
      EXPECT_LT(r.ierflg, 4) << p.name << " " << run.label << " strategy " << strategy;
      check(p, r, run.label + " strategy " + std::to_string(strategy));
    }
  release_console();
}

std::string problem_name(const ::testing::TestParamInfo<int>& info) {
  return problem_table()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Engine, ProblemTable,
                         ::testing::Range(0, static_cast<int>(problem_table().size())),
                         problem_name);

TEST(FixedParameter, StaysAtItsValueAndLeavesTheOthersConditional) {
  // Fixing parameter 3 of the 4-parameter quadratic: the others keep the conditional
  // covariance, the Schur complement of the fixed one.
  const Problem p = problem_table()[0];
  capture_console();
  // The first MIGRAD moves parameter 3 from its start 0 to 0.5 and FIX holds it there; the second
  // fits the other three alone.
  FitResult r = run_fit(p, {{"MIGRAD", {}}, {"FIX", {3}}, {"MIGRAD", {}}, {"HESSE", {}}});
  EXPECT_EQ(r.npari, 3);
  EXPECT_NEAR(r.x[2], 0.5, 0.01);
  EXPECT_EQ(r.err[2], 0.0);
  // Conditional covariance of (1, 2, 4) given 3: V - v v' / 6.
  const double c11 = 4 - 2.0 * 2 / 6, c12 = 1 - 2.0 * 3 / 6, c22 = 5 - 3.0 * 3 / 6;
  EXPECT_NEAR(r.cov[0], c11, 0.02 * c11);
  // c12 is 1 - 6 / 6 = 0, so a relative tolerance would allow nothing.
  EXPECT_NEAR(r.cov[1], c12, 0.02);
  // The matrix is 3 x 3 over parameters 1, 2 and 4: index 4 is the variance of 2, index 8 that of
  // 4.
  EXPECT_NEAR(r.cov[4], c22, 0.02 * c22);
  EXPECT_NEAR(r.cov[8], 1.0, 0.02);
  // A constant parameter is never variable.
  Problem q = p;
  q.step[1] = 0;
  r = run_fit(q, {{"MIGRAD", {}}});
  EXPECT_EQ(r.npari, 3);
  EXPECT_DOUBLE_EQ(r.x[1], 0.0);
  EXPECT_EQ(r.err[1], 0.0);
  release_console();
}

TEST(FixedParameter, FixReducesTheCovarianceWithoutNewCalls) {
  const Problem p = problem_table()[0];
  capture_console();
  // No minimiser runs after FIX, so the matrix checked is MIGRAD's as reduced by FIX itself.
  const FitResult r = run_fit(p, {{"MIGRAD", {}}, {"FIX", {3}}});
  const double c11 = 4 - 2.0 * 2 / 6, c12 = 1 - 2.0 * 3 / 6;
  EXPECT_EQ(r.npari, 3);
  EXPECT_NEAR(r.cov[0], c11, 0.01 * c11);
  EXPECT_NEAR(r.cov[1], c12, 0.01);
  release_console();
}

TEST(ReleaseRestore, BringParametersBack) {
  const Problem p = problem_table()[0];
  capture_console();
  FitResult r = run_fit(p, {{"FIX", {1, 2}}, {"RELEASE", {1}}, {"MIGRAD", {}}});
  EXPECT_EQ(r.npari, 3);
  r = run_fit(p, {{"FIX", {1, 2}}, {"RESTORE", {1}}});
  EXPECT_EQ(r.npari, 3);  // the last fixed, parameter 2, is back
  r = run_fit(p, {{"FIX", {1, 2}}, {"RESTORE", {0}}, {"MIGRAD", {}}, {"HESSE", {}}});
  EXPECT_EQ(r.npari, 4);
  check(p, r, "after RESTORE");
  r = run_fit(p, {{"FIX", {1}}, {"RESTORE", {2}}});
  EXPECT_EQ(r.ierflg, 3);
  EXPECT_NE(captured_output().find(" IGNORED.  UNKNOWN ARGUMENT:   2"), std::string::npos);
  release_console();
}

TEST(ErrorDefinition, ScalesErrorsWithUp) {
  const Problem p = problem_table()[0];
  capture_console();
  const FitResult r = run_fit(p, {{"SET ERR", {4}}, {"MIGRAD", {}}, {"HESSE", {}}});
  // Errors grow with the square root of UP: 4 doubles them, so parameter 1 goes from 2 to 4.
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(r.err[i], 2 * std::sqrt(p.cov[i * 4 + i]), 0.02 * r.err[i]);
  release_console();
}

TEST(UserGradient, IsUsedWhenForced) {
  // FCN's gradient for the 4-parameter quadratic, supplied with IFLAG 2.
  static const Problem p = problem_table()[0];
  // Static, like p and calls, so the lambda needs no capture and converts to the plain function
  // pointer the interface takes.
  static const std::vector<double> w = invert(quad4_cov(), 4);
  static long calls = 0;
  auto fcn = [](int*, double* g, double* f, double* x, int* iflag, minuit_futil) {
    ++calls;
    *f = p.f(x);
    if (*iflag == 2)
      for (int i = 0; i < 4; ++i) {
        g[i] = 0;
        // The derivative of (x - m)' W (x - m) is 2 W (x - m) because W is symmetric.
        for (int j = 0; j < 4; ++j) g[i] += 2 * w[i * 4 + j] * (x[j] - p.xmin[j]);
      }
  };
  capture_console();
  int a = 5, b = 6, c = 7, ierr = 0;
  mninit_(&a, &b, &c);
  for (int i = 1; i <= 4; ++i) {
    double v = 0, st = 0.5, z = 0;
    mnparm_(&i, "q", &v, &st, &z, &z, &ierr, 1);
  }
  double args[1] = {0};
  int na = 0;
  // With na at 0 no argument is passed, and the engine compares this gradient with its own
  // numerical one and reports the result as text.
  mnexcm_(fcn, "SET GRAD", args, &na, &ierr, nullptr, 8);
  EXPECT_NE(captured_output().find("GOOD"), std::string::npos);
  calls = 0;
  mnexcm_(fcn, "MIGRAD", args, &na, &ierr, nullptr, 6);
  EXPECT_EQ(ierr, 0);
  double val, err, lo, hi;
  int iv;
  char name[10];
  for (int i = 1; i <= 4; ++i) {
    mnpout_(&i, name, &val, &err, &lo, &hi, &iv, 10);
    EXPECT_NEAR(val, p.xmin[i - 1], 1e-3);
  }
  release_console();
}

}  // namespace
}  // namespace mntest
