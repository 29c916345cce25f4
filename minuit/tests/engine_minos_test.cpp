// MINOS, SCAN, CONTOUR, MNCONTOUR, IMPROVE and SAVE with re-reading, against known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "mnio.h"

namespace mntest {
namespace {

// The observed count, shared with poisson through this global because the function gets no other
// input. The minimum of x - n ln x is at x = n. A test must set it before it fits, as an earlier
// test may have left another value.
double nobs = 1;
void poisson(int*, double*, double* f, double* x, int*, minuit_futil) {
  *f = x[0] - nobs * std::log(x[0]);
}

// Like a Fortran CALL MNEXCM, with the text length as hidden last argument. The function comes
// first and has no default, since these tests use several.
void exec(minuit_fcn fcn, const char* cmd, std::vector<double> args = {}, int* ierflg = nullptr) {
  int n = static_cast<int>(args.size()), ierr = 0;
  mnexcm_(fcn, cmd, args.empty() ? nullptr : args.data(), &n, &ierr, nullptr, std::strlen(cmd));
  if (ierflg != nullptr) *ierflg = ierr;
}

void init() {
  set_intrac(0);
  int i5 = 5, i6 = 6, i7 = 7;
  mninit_(&i5, &i6, &i7);
}

// The defaults 0 and 0 mean no limits, and st = 0 defines a constant. The numbers are taken by
// value so that their addresses can be handed to mnparm_.
void define(int k, const char* name, double v, double st, double lo = 0, double hi = 0) {
  int ierr = 0;
  mnparm_(&k, name, &v, &st, &lo, &hi, &ierr, std::strlen(name));
}

struct Status {
  double fmin, edm, up;
  int npari, nparx, istat;
};
// Reads the engine's current state at each call, so a result kept from before a command is not
// updated by it.
Status status() {
  Status s;
  mnstat_(&s.fmin, &s.edm, &s.up, &s.npari, &s.nparx, &s.istat);
  return s;
}

// Takes the external number, counted from 1, and returns the external value.
double value_of(int k) {
  double val, err, lo, hi;
  int iv;
  char name[10];
  mnpout_(&k, name, &val, &err, &lo, &hi, &iv, 10);
  return val;
}

TEST(Minos, PoissonLikelihoodWithUpOneHalf) {
  // -ln L of one Poisson count: the published MINOS errors.
  const double counts[] = {1, 10};
  // Signed distances from the minimum to where the function has risen by 0.5. For n = 1, x - ln x
  // = 1.5 at x = 0.30171 and 2.35768, which gives -0.69829 and 1.35768.
  const double minus[] = {-0.69829, -2.83811}, plus[] = {1.35768, 3.50403};
  for (int c = 0; c < 2; ++c) {
    capture_console();
    nobs = counts[c];
    init();
    define(1, "mu", 1.3 * nobs, 0.3);
    // UP is 0.5 for a negative log-likelihood. It has to be set after init, which starts with UP =
    // 1, and before the fit whose errors it scales.
    exec(poisson, "SET ERR", {0.5});
    exec(poisson, "MIGRAD");
    int ierflg = -1;
    exec(poisson, "MINOS", {}, &ierflg);
    EXPECT_EQ(ierflg, 0);
    double ep, em, ea, gcc;
    int one = 1;
    mnerrs_(&one, &ep, &em, &ea, &gcc);
    // The curvature at the minimum is 1/n, so the parabolic error is sqrt(n). It serves here only
    // as the scale of the tolerance.
    const double sigma = std::sqrt(nobs);
    EXPECT_NEAR(em, minus[c], 0.01 * sigma);
    EXPECT_NEAR(ep, plus[c], 0.01 * sigma);
    EXPECT_NE(captured_output().find("STATUS=SUCCESSFUL"), std::string::npos);
    EXPECT_NE(captured_output().find("  EXT PARAMETER                  PARABOLIC         MINOS "
                                     "ERRORS        \n"),
              std::string::npos);
    release_console();
  }
}

TEST(Minos, LimitInTheWay) {
  // The upper error of mu would reach 2.358, beyond the limit 2: "at limit", error 0.
  capture_console();
  nobs = 1;
  init();
  // The lower limit 0.01 leaves room for the crossing at 0.3017, so only the upper error meets a
  // limit.
  define(1, "mu", 1.2, 0.3, 0.01, 2.0);
  exec(poisson, "SET ERR", {0.5});
  exec(poisson, "MIGRAD");
  exec(poisson, "MINOS");
  double ep, em, ea, gcc;
  int one = 1;
  mnerrs_(&one, &ep, &em, &ea, &gcc);
  // The stored error is exactly 0, which is how a caller of mnerrs_ sees that none was found on
  // this side.
  EXPECT_EQ(ep, 0.0);
  EXPECT_NEAR(em, -0.69829, 0.02);
  const std::string text = captured_output();
  EXPECT_NE(text.find("THE POSITIVE MINOS ERROR OF PARAMETER  1, mu        , EXCEEDS ITS LIMIT."),
            std::string::npos);
  EXPECT_NE(text.find("   at limit   "), std::string::npos);
  EXPECT_NE(text.find("STATUS=PROBLEMS"), std::string::npos);
  release_console();
}

// Two valleys: a shallow minimum at x = 0 and a deeper one at x = 3, behind a low ridge.
void two_minima(int*, double*, double* f, double* x, int*, minuit_futil) {
  // The term -0.3 * a tilts two equal valleys: about -0.01 near a = 0 and -0.91 near a = 3, with a
  // ridge of about 0.82 between them.
  const double a = x[0], b = x[1];
  *f = a * a * (a - 3) * (a - 3) / 4.0 - 0.3 * a + b * b;
}

// Starts in the shallow valley.
void init_two_minima() {
  init();
  define(1, "x", 0.2, 0.5);
  define(2, "y", 0.3, 0.5);
}

TEST(Minos, FindsANewMinimumAndMinimisesAgain) {
  capture_console();
  init_two_minima();
  exec(two_minima, "MIGRAD");
  // Taken before MINOS, which replaces the minimum when it finds a lower one.
  const double before = status().fmin;
  // With UP = 10 MINOS looks for a value near 10, far above the ridge at 0.82, so its search
  // crosses into the deeper valley.
  exec(two_minima, "SET ERR", {10});  // the contour reaches over the ridge
  exec(two_minima, "MINOS");
  const double after = status().fmin;
  const std::string text = captured_output();
  EXPECT_NE(text.find(" NEW MINIMUM FOUND.  GO BACK TO MINIMIZATION STEP."), std::string::npos);
  // The drop is about 0.9, and a margin of 0.5 rules out a mere refinement of the old minimum.
  EXPECT_LT(after, before - 0.5);
  EXPECT_NEAR(value_of(1), 3.0, 0.2);
  release_console();
}

TEST(Minos, BadRequestsLeaveTheEngineUsable) {
  capture_console();
  init_two_minima();
  define(3, "k", 1.0, 0);
  // The first number is the call limit, 0 for the default; the parameter numbers follow. With 3
  // and 9 both refused, no parameter is left to work on.
  exec(two_minima, "MINOS", {0, 3, 9});  // a constant and an undefined parameter
  const std::string text = captured_output();
  EXPECT_NE(text.find(" PARAMETER NUMBER     3 NOT VARIABLE. IGNORED."), std::string::npos);
  EXPECT_NE(text.find(" PARAMETER NUMBER     9 NOT VARIABLE. IGNORED."), std::string::npos);
  EXPECT_NE(text.find(" THERE ARE NO MINOS ERRORS TO CALCULATE."), std::string::npos);
  // A function without a proper minimum: MINOS says so and the next command works.
  auto linear = [](int*, double*, double* f, double* x, int*, minuit_futil) { *f = x[0] + x[1]; };
  exec(linear, "MINOS");
  // Puts both parameters back at their start in the shallow valley, because the linear function
  // may have driven them far away.
  exec(two_minima, "SET PAR", {1, 0.2});
  exec(two_minima, "SET PAR", {2, 0.3});
  int ierflg = -1;
  exec(two_minima, "MIGRAD", {}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  release_console();
}

// The quadratic of the plots: minimum at (1, -2), sigmas 2.3094 and 1.1547.
void quad2(int*, double*, double* f, double* x, int*, minuit_futil) {
  const double a = x[0] - 1, b = x[1] + 2;
  *f = 2 + a * a / 4 + b * b + 0.5 * a * b;
}

// Without limits on b there is no sine transformation, so the plots keep the exact symmetry of the
// quadratic.
void init_quad2() {
  init();
  define(1, "a", 0, 0.1);
  define(2, "b", 0.5, 0.1);
}

void fit_quad2() {
  init_quad2();
  exec(quad2, "MIGRAD");
}

// Splits at newlines and drops them; an unfinished last line is kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(Scan, PlotsTheMinimumInTheMiddleColumnAndBottomRow) {
  capture_console();
  fit_quad2();
  // Marks the end of the fit's printout, so only the text of SCAN is searched for plot rows.
  const size_t from = captured_output().size();
  exec(quad2, "SCAN", {1});
  const std::vector<std::string> lines = lines_of(captured_output().substr(from));
  // The plot rows end with "..:" and the plot; the minimum X must sit in the lowest row, and
  // midway across: the scan is symmetric about it.
  int xrow = -1, rows = 0;
  size_t xcol = 0, width = 0;
  for (const std::string& l : lines) {
    const size_t p = l.find("..:");
    if (p == std::string::npos) continue;
    const std::string plot = l.substr(p + 3);
    // The widest row gives the width of the plot, as a single row may be shorter.
    width = std::max(width, plot.size());
    const size_t x = plot.find('X');
    if (x != std::string::npos) xrow = rows, xcol = x;
    ++rows;
  }
  ASSERT_GT(rows, 5);
  EXPECT_EQ(xrow, rows - 1);
  // One column of tolerance allows for the rounding of the position to a character.
  EXPECT_NEAR(static_cast<double>(xcol), (width - 1) / 2.0, 1.0);
  // A scan of a fixed parameter is refused.
  exec(quad2, "FIX", {2});
  int ierflg = 0;
  exec(quad2, "SCAN", {2}, &ierflg);
  // Code 3 is also the code of an unknown command, so the message is checked as well.
  EXPECT_EQ(ierflg, 3);
  EXPECT_NE(captured_output().find(" PARAMETER   2 NOT VARIABLE."), std::string::npos);
  release_console();
}

TEST(Contour, MinimumInItsCellAndPairChecks) {
  capture_console();
  fit_quad2();
  const size_t from = captured_output().size();
  // Parameters 1 and 2, a range of 2 sigmas to each side and a grid of 25 x 25 cells.
  exec(quad2, "CONTOUR", {1, 2, 2, 25});
  const std::vector<std::string> lines = lines_of(captured_output().substr(from));
  int row = 0, xrow = -1;
  size_t xcol = 0;
  for (const std::string& l : lines) {
    // A grid row is a " I", 25 cells and a closing "I". The test for "--" leaves out the frame
    // lines, which would otherwise add to the row count.
    const size_t p = l.find(" I");
    if (p == std::string::npos || l.size() < p + 27 || l.back() != 'I' ||
        l.find("--") != std::string::npos)
      continue;
    const std::string grid = l.substr(p + 2, 25);
    if (grid.find('X') != std::string::npos) xrow = row, xcol = grid.find('X');
    ++row;
  }
  EXPECT_EQ(row, 25);
  EXPECT_EQ(xrow, 12);  // the middle of a grid of +-2 sigma about the minimum
  EXPECT_EQ(xcol, 12u);
  int ierflg = 0;
  // A contour needs two different parameters; the same number twice is refused with code 3 by both
  // commands.
  exec(quad2, "CONTOUR", {1, 1}, &ierflg);
  EXPECT_EQ(ierflg, 3);
  exec(quad2, "MNCONTOUR", {2, 2}, &ierflg);
  EXPECT_EQ(ierflg, 3);
  EXPECT_NE(captured_output().find(" CANNOT MAKE CONTOUR."), std::string::npos);
  release_console();
}

TEST(MnContour, PointsLieOnTheOneSigmaContour) {
  capture_console();
  init_quad2();
  define(3, "c", 0.5, 0.1);
  // The added term vanishes at c = a, so the function minimised over c is quad2 again. This lets
  // the points be checked with the two-parameter formula, though the engine has to minimise at
  // each of them.
  auto f3 = [](int* n, double* g, double* f, double* x, int* fl, minuit_futil u) {
    quad2(n, g, f, x, fl, u);
    *f += (x[2] - x[0]) * (x[2] - x[0]);  // a third parameter, minimised at every point
  };
  exec(f3, "MIGRAD");
  int ierflg = -1;
  exec(f3, "MNCONTOUR", {1, 2, 12}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  const std::string text = captured_output();
  EXPECT_NE(text.find(" 12 POINTS ON CONTOUR."), std::string::npos);
  // Each listed point: F minimised over c equals Fmin + 1, i.e. the 2-d quadratic equals 3.
  const std::vector<std::string> lines = lines_of(text.substr(text.find("POINTS ON CONTOUR.")));
  int checked = 0;
  // Element 0 is the rest of the heading line, so the table starts at 1. The first line that is
  // not a number with two values ends it.
  for (size_t i = 1; i < lines.size() && checked < 12; ++i) {
    int k;
    double a, b;
    if (std::sscanf(lines[i].c_str(), "%d %lf %lf", &k, &a, &b) != 3) break;
    const double da = a - 1, db = b + 2;
    // Fmin + UP = 2 + 1 = 3.
    EXPECT_NEAR(2 + da * da / 4 + db * db + 0.5 * da * db, 3.0, 0.02) << k;
    ++checked;
  }
  EXPECT_EQ(checked, 12);
  release_console();
}

TEST(Improve, FindsTheDeeperValley) {
  capture_console();
  init_two_minima();
  exec(two_minima, "MIGRAD");
  // A fixed seed makes the random start points the same in every run.
  exec(two_minima, "SET RAN", {12345});
  int ierflg = -1;
  exec(two_minima, "IMPROVE", {}, &ierflg);
  const double fmin = status().fmin;
  const std::string text = captured_output();
  // Success depends on where the random starts fall, so both outcomes are accepted, each with its
  // own code and message.
  if (text.find("IMPROVE HAS FOUND A TRULY NEW MINIMUM") != std::string::npos) {
    EXPECT_EQ(ierflg, 0);
    // The valleys lie at about -0.01 and -0.91, so -0.5 tells them apart.
    EXPECT_LT(fmin, -0.5);
  } else {
    EXPECT_EQ(ierflg, 4);  // the random starts did not reach it: MINUIT's failure report
    EXPECT_NE(text.find(" START ATTEMPT NO. 1 TO FIND NEW MINIMUM"), std::string::npos);
  }
  // On a plain quadratic there is nothing to find.
  exec(quad2, "MIGRAD");
  exec(quad2, "IMPROVE", {}, &ierflg);
  EXPECT_EQ(ierflg, 4);
  release_console();
}

TEST(SaveAndReread, RestoresParametersAndCovariance) {
  capture_console();
  std::remove("fort.7");
  init();
  mnseti_("saved fit", 9);
  define(1, "a", 0, 0.1);
  // Given limits here so that the round trip covers them too; they are checked after the reading.
  define(2, "b", 0.5, 0.1, -5, 5);
  exec(quad2, "MIGRAD");
  exec(quad2, "SAVE");
  // The save unit remains open, so its records must be flushed before the file is read.
  mnio_flush_unit(7);
  double e1[4] = {0, 0, 0, 0};
  int two = 2;
  mnemat_(e1, &two);
  std::ifstream in("fort.7");
  std::stringstream saved;
  saved << in.rdbuf();
  // A fresh engine reads the saved records as interactive input.
  capture_console(saved.str() + "show cov\nreturn 1\n");
  init();
  mnintr_(quad2, nullptr);
  double e2[4] = {0, 0, 0, 0};
  mnemat_(e2, &two);
  // The file holds the numbers with limited digits, so the matrix is compared to a thousandth of
  // its largest element, about 0.005.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(e2[i], e1[i], 1e-3 * std::fabs(e1[0])) << i;
  double val, err, lo, hi;
  int iv, k = 2;
  char name[10];
  mnpout_(&k, name, &val, &err, &lo, &hi, &iv, 10);
  EXPECT_NEAR(val, -2.0, 1e-3);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);
  // Status 3 comes from the SET COVARIANCE record alone, as nothing was minimised after init.
  EXPECT_EQ(status().istat, 3);
  exec(quad2, "SHOW TITLE");
  EXPECT_NE(captured_output().find(" TITLE OF CURRENT TASK IS:saved fit"), std::string::npos);
  release_console();
}

TEST(SaveAndReread, SetInputReadsTheSavedFile) {
  // The save unit stays open for the whole process: the last SAVE is the file's last block.
  capture_console();
  fit_quad2();
  exec(quad2, "SAVE");
  mnio_flush_unit(7);
  std::ifstream in("fort.7");
  std::stringstream all;
  all << in.rdbuf();
  const std::string text7 = all.str();
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // engine opens it.
  std::ofstream("saved.txt") << text7.substr(text7.rfind("SET TITLE"));
  // The end of unit 11 must lead back to the console records, or the second one would not be read.
  // A file that cannot be opened leaves the current input in use, so "return" is still reached.
  capture_console("set input 11 saved.txt\nset inp 12 no/such/file\nreturn\n");
  init();
  mnintr_(quad2, nullptr);
  const std::string text = captured_output();
  EXPECT_NE(text.find(" INPUT NOW BEING READ FROM UNIT  11: saved.txt"), std::string::npos);
  EXPECT_NE(text.find(" END OF DATA ON UNIT NO. 11"), std::string::npos);
  EXPECT_NE(text.find(" UNIT  12 IS NOT OPENED.  CANNOT OPEN FILE: no/such/file"),
            std::string::npos);
  const Status s = status();
  // After init no parameter was defined by the test, so the two variable ones and the covariance
  // come from the file.
  EXPECT_EQ(s.npari, 2);
  EXPECT_EQ(s.istat, 3);
  std::remove("saved.txt");
  release_console();
}

TEST(Help, ListsCommandsAndDescribesOne) {
  capture_console();
  init();
  exec(quad2, "HELP");
  // The topic is part of the command text, not a numeric argument, and an unknown one gets its own
  // message.
  exec(quad2, "HELP MINOS");
  exec(quad2, "HELP XYZ");
  const std::string text = captured_output();
  EXPECT_NE(text.find("   ==>List of MINUIT Interactive commands:"), std::string::npos);
  EXPECT_NE(text.find(" ***>MINOs  [maxcalls]  [parno] [parno] ..."), std::string::npos);
  EXPECT_NE(text.find(" Unknown MINUIT command."), std::string::npos);
  release_console();
}

}  // namespace
}  // namespace mntest
