// Printout, command parsing, the final IFLAG 3 call and bad input, through the console layer.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "harness.h"
#include "mnio.h"

namespace mntest {
namespace {

// A fixed two-parameter problem with a limited parameter, a fixed and a constant one.
double golden_f(const double* x) {
  // With a = x1 - 1 and b = x2 + 2 the minimum is F = 2 at (1, -2). The second derivatives are
  // 0.5, 2 and, mixed, 0.5, so with UP = 1 the covariance is twice the inverse: 16/3, 4/3 and
  // -4/3. Expected errors, correlations and EMAT values in the tests below follow from these, so a
  // change here breaks them.
  const double a = x[0] - 1, b = x[1] + 2;
  return 2 + a * a / 4 + b * b + 0.5 * a * b;
}

// Shared by the tests in this file and not cleared by define_golden: a test that counts final
// calls sets it to 0 after its fit and before the command it examines.
int calls_iflag3 = 0;
void golden_fcn(int*, double*, double* f, double* x, int* iflag, minuit_futil) {
  *f = golden_f(x);
  if (*iflag == 3) ++calls_iflag3;
}

// The argument list is taken by value because the engine wants a writable array. Passing a null
// ierflg drops the return code, which also lets a caller reach the last parameter and supply its
// own function.
void exec(const char* cmd, std::vector<double> args = {}, int* ierflg = nullptr,
          minuit_fcn fcn = golden_fcn) {
  int n = static_cast<int>(args.size()), ierr = 0;
  // The command goes without a terminator, Fortran style: its length is the last argument. An
  // empty list is passed as a null pointer together with n = 0.
  mnexcm_(fcn, cmd, args.empty() ? nullptr : args.data(), &n, &ierr, nullptr, std::strlen(cmd));
  if (ierflg != nullptr) *ierflg = ierr;
}

// Parameter 3 does not enter the function: it is fixed unless a test fixes it itself.
void define_golden(bool fix3 = true) {
  // Set before mninit_, so that each test starts in batch mode whatever mode the test before it
  // left behind.
  set_intrac(0);
  // Units for reading, printing and saving, in this order; SAVE therefore writes fort.7 in the
  // tests that use this setup.
  int i5 = 5, i6 = 6, i7 = 7, ierr = 0;
  mninit_(&i5, &i6, &i7);
  mnseti_("golden", 6);
  // The jump from 3 to 10 is deliberate test data: the highest external number is 10 although four
  // parameters exist, and only two of them vary once number 3 is fixed. The tests of mnstat_ and
  // of the printed tables depend on it.
  int n1 = 1, n2 = 2, n3 = 3, n10 = 10;
  double v1 = 0, v2 = 0.5, st = 0.1, z = 0, lo = -5, hi = 5, c = 0.892;
  // Both limits zero means no limits. The last argument is the length of the name and has to be
  // kept in step with the literal: "Re(X)" has 5 characters.
  mnparm_(&n1, "Re(X)", &v1, &st, &z, &z, &ierr, 5);
  mnparm_(&n2, "Lim", &v2, &st, &lo, &hi, &ierr, 3);
  mnparm_(&n3, "Zero", &v1, &st, &z, &z, &ierr, 4);
  // A step of zero makes the parameter a constant, which FIX later refuses and which takes no
  // internal number.
  mnparm_(&n10, "T Kshort", &c, &z, &z, &z, &ierr, 8);
  if (fix3) {
    double three = 3;
    int one = 1;
    // This FIX is echoed as command 1, so the first command a test gives afterwards is number 2 in
    // the expected echoes.
    mnexcm_(golden_fcn, "FIX", &three, &one, &ierr, nullptr, 3);
  }
}

// The block of output from the line that starts with `first` up to (not including) `until`.
std::string block(const std::string& text, const std::string& first, const std::string& until) {
  // A missing first line returns a marker text instead of an empty string, so the failed
  // comparison shows which heading was not printed.
  const size_t a = text.find(first);
  if (a == std::string::npos) return "<missing " + first + ">";
  // The search for the end starts behind the first line's text, since that text may itself contain
  // the end mark. Without an end mark the block runs to the end of the output.
  const size_t b = text.find(until, a + first.size());
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(Printout, BannerAndParameterDefinitions) {
  capture_console();
  // The whole output is compared here, so parameter 3 stays variable: the FIX command would add
  // its own echo to the text.
  define_golden(false);
  EXPECT_EQ(captured_output(),
            "  MINUIT RELEASE 96.03  INITIALIZED.   DIMENSIONS 150/150  EPSMAC=  0.89E-15\n"
            "\n"
            " PARAMETER DEFINITIONS:\n"
            "    NO.   NAME         VALUE      STEP SIZE      LIMITS\n"
            "     1 'Re(X)     '    0.0000      0.10000         no limits\n"
            "     2 'Lim       '   0.50000      0.10000        -5.0000       5.0000    \n"
            "     3 'Zero      '    0.0000      0.10000         no limits\n"
            "    10 'T Kshort  '   0.89200      constant\n");
  release_console();
}

TEST(Printout, CommandEchoStatusBlockAndErrorMatrix) {
  capture_console();
  define_golden(false);
  exec("FIX", {3});
  exec("MIGRAD", {200, 0.1});
  const std::string text = captured_output();
  // FIX was command 1. The two numbers echoed are the call limit and the tolerance given to
  // MIGRAD.
  EXPECT_EQ(block(text, " **********\n **    2", "\n\n"),
            " **********\n **    2 **MIGRAD    200.0      0.1000    \n **********");
  // The error of Re(X) is sqrt(16/3) = 2.3094. That of Lim, 1.1425, lies a little below sqrt(4/3)
  // = 1.1547 because the parameter has limits and its error is carried through the sine
  // transformation.
  EXPECT_EQ(block(text, " FCN=   2.000001", " EXTERNAL"),
            " FCN=   2.000001     FROM MIGRAD    STATUS=CONVERGED     36 CALLS       37 TOTAL\n"
            "                     EDM=  0.12E-05    STRATEGY= 1      ERROR MATRIX ACCURATE \n"
            "\n"
            "  EXT PARAMETER                                   STEP         FIRST   \n"
            "  NO.   NAME        VALUE          ERROR          SIZE      DERIVATIVE \n"
            "   1   Re(X)       0.99823        2.3094       0.16915E-02  -0.57316E-03\n"
            "   2   Lim         -1.9994        1.1425       0.18332E-03   0.16575E-02\n"
            "   3   Zero         0.0000         fixed    \n"
            "  10   T Kshort    0.89200       constant   \n"
            "\n");
  // The correlation follows from the matrix above it: -1.33 / sqrt(5.33 * 1.33) = -0.5. With two
  // variable parameters the global coefficient is the size of that single correlation. The fixed
  // and the constant parameter have no row.
  EXPECT_EQ(block(text, " EXTERNAL ERROR MATRIX.", "\n **"),
            " EXTERNAL ERROR MATRIX.    NDIM= 150    NPAR=  2    ERR DEF=  1.00    \n"
            "  0.533E+01-0.133E+01\n"
            " -0.133E+01 0.133E+01\n"
            "\n"
            " PARAMETER  CORRELATION COEFFICIENTS  \n"
            "       NO.  GLOBAL     1     2\n"
            "        1  0.50002  1.000-0.500\n"
            "        2  0.50002 -0.500 1.000\n");
  // The convergence limit is 0.001 * tolerance * UP, here 0.001 * 0.1 * 1 = 0.10E-03.
  EXPECT_NE(text.find(" START MIGRAD MINIMIZATION.  STRATEGY 1.  CONVERGENCE WHEN EDM .LT. "
                      "0.10E-03\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n MIGRAD MINIMIZATION HAS CONVERGED.\n"), std::string::npos);
  EXPECT_NE(text.find("\n MIGRAD WILL VERIFY CONVERGENCE AND ERROR MATRIX.\n"), std::string::npos);
  release_console();
}

TEST(Printout, PrintLevelsControlTheOutput) {
  capture_console();
  define_golden();
  exec("SET PRINT", {-1});
  // The size is taken after SET PRINT, whose own echo would otherwise count as output of the
  // commands that follow.
  const size_t before = captured_output().size();
  exec("MIGRAD");
  exec("HESSE");
  EXPECT_EQ(captured_output().size(), before);  // nothing but errors at level -1
  exec("SET PRINT", {0});
  exec("MIGRAD");
  // The captured text is cumulative, so it is cut at the earlier size: START MIGRAD or a matrix
  // printed before that point must not decide the checks below.
  const std::string text = captured_output().substr(before);
  EXPECT_NE(text.find(" FCN="), std::string::npos);
  EXPECT_EQ(text.find("START MIGRAD"), std::string::npos);
  EXPECT_EQ(text.find("EXTERNAL ERROR MATRIX"), std::string::npos);
  // A fresh MIGRAD at level 0: the status block, none of the level-1 messages.
  define_golden();
  // Given again because define_golden runs mninit_, which puts the print level back to its
  // default.
  exec("SET PRINT", {0});
  const size_t fresh = captured_output().size();
  exec("MIGRAD");
  const std::string quiet = captured_output().substr(fresh);
  EXPECT_NE(quiet.find(" FCN="), std::string::npos);
  EXPECT_EQ(quiet.find("START MIGRAD"), std::string::npos);
  EXPECT_EQ(quiet.find("MIGRAD MINIMIZATION HAS CONVERGED."), std::string::npos);
  EXPECT_EQ(quiet.find("MIGRAD WILL VERIFY CONVERGENCE AND ERROR MATRIX."), std::string::npos);
  release_console();
}

// F = x1^2 + x2^2 + 3 x1 x2: positive diagonal, an indefinite matrix.
void saddle_fcn(int*, double*, double* f, double* x, int*, minuit_futil) {
  *f = x[0] * x[0] + x[1] * x[1] + 3 * x[0] * x[1];
}

// The second derivatives are 2 on the diagonal and 3 off it. Scaled to a unit diagonal the matrix
// is 1 and 1.5, with eigenvalues 1 - 1.5 = -0.5 and 1 + 1.5 = 2.5, so HESSE has to force it
// positive-definite.
TEST(Printout, EigenvaluesAndForcedPositiveDefiniteness) {
  capture_console();
  set_intrac(0);
  int i5 = 5, i6 = 6, i7 = 7, ierr = 0;
  mninit_(&i5, &i6, &i7);
  int n1 = 1, n2 = 2;
  double v1 = 0.5, v2 = -0.3, st = 0.1, z = 0;
  // No limits on either parameter, so internal and external coordinates are the same and the
  // expected numbers can be worked out by hand.
  mnparm_(&n1, "a", &v1, &st, &z, &z, &ierr, 1);
  mnparm_(&n2, "b", &v2, &st, &z, &z, &ierr, 1);
  exec("HESSE", {}, nullptr, saddle_fcn);
  exec("SHOW EIGENVALUES", {}, nullptr, saddle_fcn);
  const std::string text = captured_output();
  // The amount added is 0.001 * 2.5 + 0.5 = 0.50250: enough to lift the lowest eigenvalue from
  // -0.5 to a thousandth of the largest.
  EXPECT_EQ(block(text, " EIGENVALUES OF SECOND", "\n\n"),
            " EIGENVALUES OF SECOND-DERIVATIVE MATRIX:\n"
            "        -0.5000E+00  0.2500E+01\n"
            " MINUIT WARNING IN HESSE   \n"
            " ============== MATRIX FORCED POS-DEF BY ADDING  0.50250     TO DIAGONAL.");
  // After the addition the diagonal is 1.5025 and the correlation has the size 1.5 / 1.5025 =
  // 0.998336. The eigenvalues are 1 minus and 1 plus that number: 0.001664 and 1.998336.
  EXPECT_EQ(block(text, " EIGENVALUES OF CORRELATION", "\n **"),
            " EIGENVALUES OF CORRELATION MATRIX\n"
            "         0.1664E-02  0.1998E+01\n");
  release_console();
}

// A chain of forty: the eigenvalue printout of HESSE at print level 2 and of SHOW EIGENVALUES.
TEST(Printout, EigenvaluesOfFortyParameters) {
  const Problem p = chain_problem(40);
  capture_console();
  run_fit(p, {{"HESSE", {}}, {"SHOW EIGENVALUES", {}}}, 2);
  const std::string text = captured_output();
  // Eigenvalues are printed in ascending order, six to a line, so forty of them fill six lines and
  // leave four for a seventh. The end mark here opens the next line, hence the final newline in
  // the expected text.
  EXPECT_EQ(block(text, " EIGENVALUES OF SECOND", " COVARIANCE MATRIX CALCULATED"),
            " EIGENVALUES OF SECOND-DERIVATIVE MATRIX:\n"
            "         0.4396E+00  0.4444E+00  0.4524E+00  0.4635E+00  0.4777E+00  0.4948E+00\n"
            "         0.5147E+00  0.5372E+00  0.5621E+00  0.5890E+00  0.6172E+00  0.6450E+00\n"
            "         0.6731E+00  0.7172E+00  0.7894E+00  0.8209E+00  0.8579E+00  0.8973E+00\n"
            "         0.9379E+00  0.9792E+00  0.1021E+01  0.1062E+01  0.1103E+01  0.1142E+01\n"
            "         0.1179E+01  0.1211E+01  0.1283E+01  0.1327E+01  0.1355E+01  0.1383E+01\n"
            "         0.1411E+01  0.1438E+01  0.1463E+01  0.1485E+01  0.1505E+01  0.1522E+01\n"
            "         0.1537E+01  0.1548E+01  0.1556E+01  0.1560E+01\n");
  // This block is cut at an empty line, so the expected text ends without a newline.
  EXPECT_EQ(block(text, " EIGENVALUES OF CORRELATION", "\n\n"),
            " EIGENVALUES OF CORRELATION MATRIX\n"
            "         0.5272E+00  0.5289E+00  0.5317E+00  0.5356E+00  0.5407E+00  0.5470E+00\n"
            "         0.5544E+00  0.5629E+00  0.5724E+00  0.5829E+00  0.5936E+00  0.6032E+00\n"
            "         0.6300E+00  0.6685E+00  0.6928E+00  0.7103E+00  0.7327E+00  0.7585E+00\n"
            "         0.7874E+00  0.8192E+00  0.8539E+00  0.8916E+00  0.9322E+00  0.9754E+00\n"
            "         0.1020E+01  0.1062E+01  0.1188E+01  0.1229E+01  0.1279E+01  0.1340E+01\n"
            "         0.1405E+01  0.1472E+01  0.1539E+01  0.1606E+01  0.1669E+01  0.1728E+01\n"
            "         0.1779E+01  0.1822E+01  0.1854E+01  0.1874E+01");
  release_console();
}

TEST(Printout, ErrDefShownWhenUpIsNotOne) {
  capture_console();
  define_golden();
  exec("SET ERR", {0.5});
  exec("MIGRAD");
  // The line is indented by 31 blanks to stand under the status line. With UP = 1 the status block
  // has no such line, as the exact text in CommandEchoStatusBlockAndErrorMatrix shows.
  EXPECT_NE(captured_output().find(std::string(31, ' ') + "ERR DEF= 0.500    \n"),
            std::string::npos);
  release_console();
}

TEST(FinalCall, ExactlyOneAtTheCurrentMinimum) {
  // Paired by index with the codes below: 10 for END, 11 for EXIT and STOP, 12 for RETURN. The two
  // short lower-case words check that abbreviations give the same code as the full command.
  const char* closers[] = {"END", "EXIT", "STOP", "RETURN", "ret", "exi"};
  const int codes[] = {10, 11, 11, 12, 12, 11};
  for (int i = 0; i < 6; ++i) {
    capture_console();
    // Each closing command gets a new definition and a new fit, because a minimum that has already
    // had its final call would give no second one.
    define_golden();
    exec("MIGRAD");
    // Cleared after MIGRAD, so that only calls made by the closing command are counted.
    calls_iflag3 = 0;
    int ierflg = 0;
    exec(closers[i], {}, &ierflg);
    EXPECT_EQ(calls_iflag3, 1) << closers[i];
    EXPECT_EQ(ierflg, codes[i]) << closers[i];
    EXPECT_NE(captured_output().find(" CALL TO USER FUNCTION WITH IFLAG = 3\n"), std::string::npos);
    exec(closers[i]);  // the last IFLAG 3 call was at this minimum
    EXPECT_EQ(calls_iflag3, 1) << closers[i];
    release_console();
  }
}

TEST(FinalCall, NoneWithANonZeroArgumentAndAgainAfterANewDefinition) {
  capture_console();
  define_golden();
  exec("MIGRAD");
  calls_iflag3 = 0;
  // A non-zero argument suppresses the final call; an argument of 0, as in the next command, acts
  // like no argument.
  exec("RETURN", {1});
  EXPECT_EQ(calls_iflag3, 0);
  exec("RETURN", {0});
  EXPECT_EQ(calls_iflag3, 1);
  // CALL FCN passes its argument as IFLAG and calls even though RETURN has just made the final
  // call, so the count rises to 2.
  exec("CALL FCN", {3});
  EXPECT_EQ(calls_iflag3, 2);
  exec("RETURN");
  EXPECT_EQ(calls_iflag3, 2);  // CALL FCN 3 was at the minimum already
  int n = 1, ierr = 0;
  double v = 0.5, st = 0.1, z = 0;
  // The same parameter is defined again, with another starting value and without a new fit: the
  // definition alone is enough to make the next RETURN call the function.
  mnparm_(&n, "Re(X)", &v, &st, &z, &z, &ierr, 5);
  exec("RETURN");
  EXPECT_EQ(calls_iflag3, 3);  // a definition forgets the minimum
  release_console();
}

TEST(FinalCall, MadeForAMinimumOfExactlyOneOrZero) {
  // A forgotten last value must not match any minimum: a function that is 1 (or 0) at its
  // minimum still gets its final call after a definition.
  static int finals = 0;
  // Static, like the counter above, because the lambda must capture nothing: only then does it
  // convert to the plain function pointer that the engine takes.
  static double level = 1;
  auto fcn = [](int*, double*, double* f, double* x, int* iflag, minuit_futil) {
    *f = level + (x[0] - 2) * (x[0] - 2);
    if (*iflag == 3) ++finals;
  };
  for (double lv : {1.0, 0.0}) {
    level = lv;
    finals = 0;
    capture_console();
    set_intrac(0);
    int i5 = 5, i6 = 6, i7 = 7, ierr = 0, one = 1;
    mninit_(&i5, &i6, &i7);
    // The start 2 is the minimum itself, where the squared term vanishes, so FMIN comes out as
    // exactly 1 or 0 and can be compared without a tolerance.
    double v = 2, st = 0.1, z = 0;
    mnparm_(&one, "x", &v, &st, &z, &z, &ierr, 1);
    exec("MIGRAD", {}, nullptr, fcn);
    double fmin, edm, up;
    int npari, nparx, istat;
    mnstat_(&fmin, &edm, &up, &npari, &nparx, &istat);
    EXPECT_EQ(fmin, lv);
    exec("RETURN", {}, nullptr, fcn);
    EXPECT_EQ(finals, 1) << lv;
    exec("RETURN", {}, nullptr, fcn);
    EXPECT_EQ(finals, 1) << lv;
    // Defining the parameter again makes the next minimum a new one although its value is the
    // same; END then has to call the function a second time.
    mnparm_(&one, "x", &v, &st, &z, &z, &ierr, 1);
    exec("MIGRAD", {}, nullptr, fcn);
    exec("END", {}, nullptr, fcn);
    EXPECT_EQ(finals, 2) << lv;
    release_console();
  }
}

// The values seen by the final call are compared exactly, not within a tolerance: the function
// must receive the same external values that mnpout_ reports.
TEST(FinalCall, PassesTheValuesOfTheMinimum) {
  static double seen[2];
  auto fcn = [](int*, double*, double* f, double* x, int* iflag, minuit_futil) {
    *f = golden_f(x);
    if (*iflag == 3) seen[0] = x[0], seen[1] = x[1];
  };
  capture_console();
  define_golden();
  exec("MIGRAD", {}, nullptr, fcn);
  exec("RETURN", {}, nullptr, fcn);
  double val, err, lo, hi;
  int iv, one = 1, two = 2;
  // Names come back as ten characters padded with blanks and without a terminator, so the string
  // below is built with an explicit length.
  char name[10];
  mnpout_(&one, name, &val, &err, &lo, &hi, &iv, 10);
  EXPECT_EQ(seen[0], val);
  mnpout_(&two, name, &val, &err, &lo, &hi, &iv, 10);
  EXPECT_EQ(seen[1], val);
  EXPECT_EQ(std::string(name, 10), "Lim       ");
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);
  // The last result of mnpout_ is the internal number: Lim is the second variable parameter.
  EXPECT_EQ(iv, 2);
  release_console();
}

TEST(Commands, RecognisedByThreeLettersInEitherCase) {
  capture_console();
  define_golden();
  int ierflg = -1;
  exec("mig", {}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  // Letters after the third are not compared: "hessian" is accepted although the command is called
  // HESSE.
  exec("hessian", {}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  exec("MINImize", {}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  exec("", {}, &ierflg);
  // The return code tells a blank command (1) from an unknown one (3); a command that was carried
  // out gives 0.
  EXPECT_EQ(ierflg, 1);
  EXPECT_NE(captured_output().find(" BLANK COMMAND IGNORED.\n"), std::string::npos);
  exec("FOO", {}, &ierflg);
  EXPECT_EQ(ierflg, 3);
  EXPECT_NE(captured_output().find("           UNKNOWN COMMAND IGNORED:FOO\n"), std::string::npos);
  // The code stays 0 for a SET command that is illegal in a call and for an unknown SHOW word
  // further down. Only the printed message tells these from success, so the message is checked for
  // the title and not just the code.
  exec("SET TITLE", {}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  EXPECT_NE(captured_output().find(" ABOVE COMMAND IS ILLEGAL.   IGNORED\n"), std::string::npos);
  exec("SHOW BOGUS", {}, &ierflg);
  EXPECT_EQ(ierflg, 0);
  release_console();
}

TEST(Commands, SetAndShow) {
  capture_console();
  define_golden();
  exec("SET STR", {2});
  exec("SHOW STR");
  EXPECT_NE(
      captured_output().find(" NOW USING STRATEGY  2 (MAKE SURE MINIMUM TRUE, ERRORS CORRECT)"),
      std::string::npos);
  // Parameter 1 has no limits at this point, so the value is stored without a transformation and
  // reads back as exactly 3.5.
  exec("SET PAR", {1, 3.5});
  double val, err, lo, hi;
  int iv, one = 1;
  char name[10];
  mnpout_(&one, name, &val, &err, &lo, &hi, &iv, 10);
  EXPECT_EQ(val, 3.5);
  exec("SET LIM", {1, -1, 4});
  mnpout_(&one, name, &val, &err, &lo, &hi, &iv, 10);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 4);
  // A parameter number without limits removes the existing ones; mnpout_ then reports both limits
  // as 0.
  exec("SET LIM", {1});
  mnpout_(&one, name, &val, &err, &lo, &hi, &iv, 10);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  exec("SHOW VERSION");
  EXPECT_NE(captured_output().find(" THIS IS MINUIT VERSION:96.03 "), std::string::npos);
  exec("SHOW EPS");
  EXPECT_NE(captured_output().find("ACCURATE TO 0.888E-15"), std::string::npos);
  release_console();
}

// Each line found after the one before it in the text; the first one missing, or "".
std::string missing_in_order(const std::string& text, const std::vector<std::string>& lines) {
  // The position moves past each match, so a line listed twice must also be printed twice. The
  // list of SHOW subcommands relies on this, as pairs such as GRADIENT and NOGRADIENT print the
  // same text.
  size_t at = 0;
  for (const std::string& l : lines) {
    at = text.find(l, at);
    if (at == std::string::npos) return l;
    at += l.size();
  }
  return "";
}

TEST(Commands, UnknownShowWordListsTheSubcommandsInTableOrder) {
  capture_console();
  define_golden();
  exec("SHOW BOGUS");
  const std::string o = captured_output();
  // The order of this list is the order of the engine's subcommand table, so a word that is moved
  // or left out there makes the test report the first line it cannot find.
  EXPECT_EQ(missing_in_order(o, {" SHOW BOGUS: UNKNOWN SHOW SUBCOMMAND IGNORED.\n",
                                 " SHOW ALL ALLOWED SUBCOMMANDS:\n",
                                 " FCN=",
                                 " EXT PARAMETER",
                                 " ALLOWED PRINT LEVELS ARE:",
                                 " NOGRAD IS SET.  DERIVATIVES NOT COMPUTED IN FCN.",
                                 " NOGRAD IS SET.  DERIVATIVES NOT COMPUTED IN FCN.",
                                 " ERRORS CORRESPOND TO FUNCTION CHANGE OF",
                                 " INPUT NOW BEING READ ON UNIT   5",
                                 "          PAGE WIDTH IS SET TO 120 COLUMNS",
                                 "          PAGE LENGTH IS SET TO  56 LINES",
                                 " MINUIT WARNING MESSAGES ARE PRINTED.",
                                 " MINUIT WARNING MESSAGES ARE PRINTED.",
                                 " MINUIT RANDOM NUMBER SEED IS CURRENTLY=",
                                 " TITLE OF CURRENT TASK IS:golden",
                                 " ALLOWED STRATEGIES ARE:",
                                 " PAGE THROW CARRIAGE CONTROL =",
                                 "       THERE ARE NO MINOS ERRORS TO SHOW.",
                                 " FLOATING-POINT NUMBERS ASSUMED ACCURATE TO",
                                 "  MINUIT PRIMARY OUTPUT TO UNIT  6",
                                 " THIS IS MINUIT IN BATCH MODE.",
                                 " THIS IS MINUIT IN BATCH MODE.",
                                 " THIS IS MINUIT VERSION:96.03 \n"}),
            "");
  // The words after VERsion (reserve, NODebug, DEBug, SHOw, SET) are not listed.
  EXPECT_EQ(o.find("DEBUG OPTION"), std::string::npos);
  release_console();
}

TEST(Commands, ObsoleteCommandsNameTheirReplacementAndDoIt) {
  struct Case {
    const char* command;
    std::vector<double> args;
    const char* use;
    const char* done;  // what the replacement prints, found after the message
  };
  const Case cases[] = {
      {"COVARIANCE", {}, "SHOW COVARIANCE", " EXTERNAL ERROR MATRIX."},
      {"MATOUT", {}, "SHOW COVARIANCE", " EXTERNAL ERROR MATRIX."},
      {"PRINTOUT", {2}, "SET PRINTOUT", " CURRENT PRINTOUT LEVEL IS  2"},
      {"GRADIENT",
       {1},
       "SET GRADIENT",
       " *** USER-CALCULATED DERIVATIVES (GRADIENT) WILL BE USED."},
      {"ERROR DEF", {4}, "SET ERRDEF", " ERRORS CORRESPOND TO FUNCTION CHANGE OF   4.0000"},
      {"LIMITS", {1, -1, 4}, "SET LIMITS", " PARAMETER  1 LIMITS SET TO    -1.0000         4.0000"},
  };
  for (const Case& c : cases) {
    capture_console();
    define_golden();
    // A fit comes first because the two commands replaced by SHOW COVARIANCE need a matrix to
    // print.
    exec("MIGRAD");
    int ierflg = -1;
    exec(c.command, c.args, &ierflg);
    EXPECT_EQ(ierflg, 0) << c.command;
    // What the replacement set shows through SHOW.
    exec("SHOW PRINT");
    // These commands print state that a replacement may set without showing it in full. The check
    // below wants the message first and the effect anywhere after it, so it does not matter which
    // command printed the effect.
    exec("SHOW GRAD");
    exec("SHOW ERR");
    const std::string message =
        std::string(" OBSOLETE COMMAND:") + c.command + "   PLEASE USE " + c.use;
    const std::string o = captured_output();
    EXPECT_EQ(missing_in_order(o, {message + "\n", c.done}), "") << c.command;
    release_console();
  }
}

// PUNCH saves on a unit of its own, so that unit 7 stays unopened for the save-unit test.
TEST(Commands, ObsoletePunchSaves) {
  capture_console();
  set_intrac(0);
  // Only the save unit differs from the usual setup; it must agree with the file name fort.17
  // checked and removed below.
  int i5 = 5, i6 = 6, i17 = 17, ierr = 0, n1 = 1;
  mninit_(&i5, &i6, &i17);
  double v = 0, st = 0.1, z = 0;
  mnparm_(&n1, "A", &v, &st, &z, &z, &ierr, 1);
  exec("PUNCH");
  // Five records: SET TITLE, the title, PARAMETERS, one parameter and the blank that ends the
  // block. Without a fit there is no covariance to add.
  EXPECT_EQ(missing_in_order(captured_output(), {" OBSOLETE COMMAND:PUNCH   PLEASE USE SAVE\n",
                                                 "     5 RECORDS WRITTEN TO UNIT  17:fort.17\n"}),
            "");
  release_console();
  std::remove("fort.17");
}

TEST(Interface, StatErrsAndEmatBeforeAndAfter) {
  capture_console();
  define_golden();
  double fmin, edm, up;
  int npari, nparx, istat;
  // Before any fit the status is 0, no covariance. NPARI counts the variable parameters, 2; NPARX
  // is the highest number defined, 10, and not the count of parameters.
  mnstat_(&fmin, &edm, &up, &npari, &nparx, &istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(npari, 2);
  EXPECT_EQ(nparx, 10);
  // Filled with 7, a value the matrix does not contain, so that elements left alone by mnemat_ can
  // be recognised.
  double e[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  // The first dimension of the caller's array, larger than the two variable parameters. The 2 by 2
  // matrix therefore lands in elements 0, 1, 3 and 4.
  int nd = 3;
  mnemat_(e, &nd);
  EXPECT_EQ(e[0], 7);  // no covariance: nothing written
  exec("MIGRAD");
  mnstat_(&fmin, &edm, &up, &npari, &nparx, &istat);
  EXPECT_EQ(istat, 3);
  mnemat_(e, &nd);
  // The inverse of the second derivatives of golden_f times 2, as worked out there: 16/3 and -4/3.
  // The tolerance leaves room for numerical derivatives and for the limits of parameter 2.
  EXPECT_NEAR(e[0], 16.0 / 3, 0.02);
  EXPECT_NEAR(e[1], -4.0 / 3, 0.02);
  EXPECT_EQ(e[8], 7);  // only the leading block is written
  double ep, em, ea, gcc;
  int k = 3;
  mnerrs_(&k, &ep, &em, &ea, &gcc);
  EXPECT_EQ(ea, 0.0);  // a fixed parameter has no parabolic error
  // A negative number addresses a parameter by its internal number: -2 is the second variable
  // parameter, Lim.
  k = -2;
  mnerrs_(&k, &ep, &em, &ea, &gcc);
  // Through the sine transformation the parabolic error is a little below sqrt(EMAT22).
  EXPECT_NEAR(ea, std::sqrt(e[4]), 0.02 * ea);
  EXPECT_NEAR(gcc, 0.5, 0.01);
  // An undefined number is answered with zeros and not with what the variables held from the call
  // before.
  k = 99;
  mnerrs_(&k, &ep, &em, &ea, &gcc);
  EXPECT_EQ(ea, 0.0);
  release_console();
}

TEST(BadInput, DefinitionsAreRefusedWithMinuitsMessages) {
  capture_console();
  define_golden();
  int ierr = 0, k = 4;
  // Equal limits are refused unless both are zero, which means no limits.
  double v = 1, st = 0.1, lo = 2, hi = 2;
  mnparm_(&k, "eq", &v, &st, &lo, &hi, &ierr, 2);
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(captured_output().find(" UPPER AND LOWER LIMITS EQUAL."), std::string::npos);
  // Reversed limits are not an error: the definition is accepted with a warning and a return code
  // of 0.
  lo = 5, hi = -5;
  mnparm_(&k, "rev", &v, &st, &lo, &hi, &ierr, 3);
  EXPECT_EQ(ierr, 0);
  EXPECT_NE(captured_output().find(" MINUIT WARNING IN PARAM DEF\n"
                                   " ============== PARAMETER LIMITS WERE REVERSED.\n"),
            std::string::npos);
  // Parameter numbers run from 1 to 150, so 151 here and 0 below fall just outside on either side.
  k = 151;
  mnparm_(&k, "far", &v, &st, &lo, &hi, &ierr, 3);
  EXPECT_EQ(ierr, 1);
  k = 0;
  mnparm_(&k, "zero", &v, &st, &lo, &hi, &ierr, 4);
  EXPECT_EQ(ierr, 1);
  k = 5;
  // A start of 9 outside the limits 0 and 1 gives a warning, not a refusal.
  v = 9, lo = 0, hi = 1;
  mnparm_(&k, "out", &v, &st, &lo, &hi, &ierr, 3);
  EXPECT_EQ(ierr, 0);
  EXPECT_NE(captured_output().find("STARTING VALUE OUTSIDE LIMITS."), std::string::npos);
  release_console();
}

TEST(BadInput, TooManyVariableParameters) {
  capture_console();
  set_intrac(0);
  int i5 = 5, i6 = 6, i7 = 7, ierr = 0;
  mninit_(&i5, &i6, &i7);
  exec("SET PRINT", {-1});
  // Each definition has a non-zero step and so takes one of the 150 variable slots. ASSERT stops
  // at the first refusal, as the rest of the test needs all slots filled.
  for (int k = 1; k <= 150; ++k) {
    double v = k, st = 1, z = 0;
    mnparm_(&k, "p", &v, &st, &z, &z, &ierr, 1);
    ASSERT_EQ(ierr, 0);
  }
  // Redefining one of them is allowed; a variable 151st is not (there are only 150 slots).
  int k = 150;
  double v = 1, st = 1, z = 0;
  mnparm_(&k, "again", &v, &st, &z, &z, &ierr, 5);
  EXPECT_EQ(ierr, 0);
  k = 151;
  mnparm_(&k, "more", &v, &st, &z, &z, &ierr, 4);
  EXPECT_EQ(ierr, 1);
  release_console();
}

TEST(BadInput, NonFiniteFunctionValuesLeaveTheEngineUsable) {
  // Selects the kind of bad function and is at the same time the loop counter, so whatever the
  // body adds to it must be taken off again before the next round.
  static int mode = 0;
  auto fcn = [](int*, double*, double* f, double* x, int*, minuit_futil) {
    *f = golden_f(x);
    // The start, 0, gives a finite value while the minimum at 1 lies inside the bad region, so the
    // fit meets NaN on its way and not at the first call.
    if (mode == 1 && x[0] > 0.5) *f = std::numeric_limits<double>::quiet_NaN();
    if (mode == 2) *f = std::numeric_limits<double>::infinity();
    if (mode == 3) *f = -x[0];  // never has a minimum
  };
  for (mode = 1; mode <= 3; ++mode) {
    capture_console();
    define_golden();
    int ierflg = 0;
    exec("MIGRAD", {}, &ierflg, fcn);
    exec("HESSE", {}, nullptr, fcn);
    exec("SIMPLEX", {}, nullptr, fcn);
    exec("MINIMIZE", {}, nullptr, fcn);
    exec("SHOW COV", {}, nullptr, fcn);
    // 11, 12 and 13 match none of the tests in the lambda, which leaves it with golden_f alone.
    mode = mode + 10;  // a sane function from here on
    // The failed commands may have left parameter 1 anywhere, so it is put back to its start
    // before the fit that has to succeed.
    exec("SET PAR", {1, 0});
    exec("MIGRAD", {}, &ierflg);
    EXPECT_EQ(ierflg, 0);
    double val, err, lo, hi;
    int iv, one = 1;
    char name[10];
    mnpout_(&one, name, &val, &err, &lo, &hi, &iv, 10);
    EXPECT_NEAR(val, 1.0, 0.02);
    mode -= 10;
    release_console();
  }
}

TEST(BadInput, SetLimitsRefusesALimitThatIsNotANumber) {
  // Refused as a parameter definition refuses it: nothing changes, the fit finds its minimum.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One bad limit is enough, on either side, also when the second limit is left out. The last list
  // uses parameter number 0, which stands for all parameters.
  const std::vector<double> refused[] = {
      {2, nan, 3}, {2, -inf, 3}, {2, 1, inf}, {2, nan}, {0, 1, nan}};
  for (const std::vector<double>& args : refused) {
    capture_console();
    define_golden();
    exec("SET LIMITS", args);
    EXPECT_NE(captured_output().find("\n LIMIT THAT IS NOT A NUMBER.  IGNORED.\n"),
              std::string::npos);
    int two = 2, internal = 0;
    double value, error, lower, upper;
    char name[10];
    mnpout_(&two, name, &value, &error, &lower, &upper, &internal, 10);
    // The old limits must survive unchanged; the fit below then has to reach x2 = -2, inside them.
    EXPECT_EQ(lower, -5.0);
    EXPECT_EQ(upper, 5.0);
    int ierflg = -1;
    exec("MIGRAD", {}, &ierflg);
    EXPECT_EQ(ierflg, 0);
    mnpout_(&two, name, &value, &error, &lower, &upper, &internal, 10);
    EXPECT_NEAR(value, -2.0, 1e-3);
    release_console();
  }
}

TEST(BadInput, CommandsWithBadArguments) {
  capture_console();
  define_golden();
  int ierflg = 0;
  exec("FIX", {}, &ierflg);
  EXPECT_NE(captured_output().find("FIX:  NO PARAMETERS REQUESTED "), std::string::npos);
  // One command mixes an undefined, a negative and a constant number. A bad number is reported and
  // skipped, so the message for 10 still appears after the one for 99.
  exec("FIX", {99, -3, 10}, &ierflg);
  EXPECT_NE(captured_output().find(" PARAMETER  99 IS UNDEFINED. IGNORED."), std::string::npos);
  EXPECT_NE(captured_output().find(" PARAMETER  10 IS CONSTANT.   IGNORED."), std::string::npos);
  exec("RELEASE", {1}, &ierflg);
  EXPECT_NE(captured_output().find(" PARAMETER   1 ALREADY VARIABLE. IGNORED."), std::string::npos);
  exec("SET PAR", {77, 1});
  EXPECT_NE(captured_output().find(" UNDEFINED PARAMETER NUMBER.  IGNORED."), std::string::npos);
  exec("SET PAR", {std::numeric_limits<double>::quiet_NaN(), 1});
  exec("MIGRAD", {-5, -1}, &ierflg);  // defaults for both
  EXPECT_EQ(ierflg, 0);
  // Forty times the same parameter number in one call: a long list whose entries repeat. No code
  // is checked, only that the engine carries on with the commands after it.
  std::vector<double> many(40, 1.0);
  int n = 40, ierr = 0;
  mnexcm_(golden_fcn, "FIX", many.data(), &n, &ierr, nullptr, 3);
  exec("SHOW PAR");
  // Takes away all definitions, so the MIGRAD that follows runs with no parameters at all and has
  // to come back.
  exec("CLEAR");
  exec("MIGRAD", {}, &ierflg);
  exec("SHOW PAR");
  EXPECT_NE(captured_output().find(" THERE ARE CURRENTLY NO PARAMETERS DEFINED"),
            std::string::npos);
  release_console();
}

TEST(Interactive, LoopReadsRecordsUntilReturn) {
  // Commands, a comma-separated argument list, a PARAMETERS block and the closing RETURN.
  capture_console(
      "set print 0\n"
      "PARAMETERS\n"
      " 4 'New one' 1.5 0.2\n"
      "\n"
      "fix 4\n"
      "migrad 500,,\n"
      "bogus\n"
      "return\n"
      "migrad\n");
  define_golden();
  // The counter is cleared and interactive mode switched on after define_golden, which itself sets
  // batch mode.
  calls_iflag3 = 0;
  set_intrac(1);
  int i5 = 5, i6 = 6, i7 = 7;
  (void)i5, (void)i6, (void)i7;
  mnintr_(golden_fcn, nullptr);
  const std::string text = captured_output();
  EXPECT_EQ(calls_iflag3, 1);
  // FIX in the setup was 1, "set print" 2 and "fix 4" 3; PARAMETERS takes no number. The two
  // commas after 500 leave an empty second field, which is read as 0.
  EXPECT_NE(text.find(" **    4 **MIGRAD    500.0       0.000    "), std::string::npos);
  EXPECT_NE(text.find("     4 'New one   '    1.5000      0.20000         no limits"),
            std::string::npos);
  EXPECT_NE(text.find("UNKNOWN COMMAND IGNORED:bogus"), std::string::npos);
  EXPECT_NE(text.find(" END OF MINUIT COMMAND INPUT.    RETURN TO USER PROGRAM.\n"),
            std::string::npos);
  // "bogus" and "return" were numbers 5 and 6, so a command 7 would be the migrad behind RETURN.
  EXPECT_EQ(text.find("**    7 **"), std::string::npos);  // nothing after RETURN
  release_console();
}

TEST(Interactive, CovarianceReadAfterRedefinitions) {
  // Definitions after a fit (of a fixed parameter too, which stays fixed), then a covariance
  // read in for the two variable ones.
  capture_console(
      "set print 0\n"
      "migrad\n"
      "PARAMETERS\n"
      " 2 'Lim' 0.5 0.1 -5 5\n"
      " 3 'Zero' 0 0.1\n"
      "\n"
      "set covariance 2\n"
      " 0.4000E+01 0.5000E+00 0.1000E+01\n"
      "show covariance\n"
      "return 1\n");
  define_golden();
  mnintr_(golden_fcn, nullptr);
  const std::string text = captured_output();
  // The matrix read is internal: 4, 0.5 and 1 by rows of the lower triangle. Lim = 5 sin(u) stands
  // at 0.5, so dLim/du = 5 * sqrt(1 - 0.01) = 4.975. Externally this gives 0.5 * 4.975 = 2.49 and
  // 4.975 squared = 24.8; the correlation 0.5 / sqrt(4 * 1) = 0.25 does not change.
  EXPECT_EQ(block(text, " EXTERNAL ERROR MATRIX.", "\n **"),
            " EXTERNAL ERROR MATRIX.    NDIM= 150    NPAR=  2    ERR DEF=  1.00    \n"
            "  0.400E+01 0.249E+01\n"
            "  0.249E+01 0.248E+02\n"
            "\n"
            " PARAMETER  CORRELATION COEFFICIENTS  \n"
            "       NO.  GLOBAL     1     2\n"
            "        1  0.25000  1.000 0.250\n"
            "        2  0.25000  0.250 1.000");
  release_console();
  // A definition forgets that matrix: MNEMAT writes nothing.
  capture_console();
  int n1 = 1, ierr = 0, nd = 3;
  double v = 0.2, st = 0.1, z = 0;
  mnparm_(&n1, "Re(X)", &v, &st, &z, &z, &ierr, 5);
  // Prefilled with a value that can be recognised, since mnemat_ reports the lack of a matrix only
  // by leaving the array as it was.
  std::vector<double> e(9, -7.0);
  mnemat_(e.data(), &nd);
  EXPECT_EQ(e, std::vector<double>(9, -7.0));
  release_console();
}
TEST(Printout, EchoWritesTheDecimalPointOfWholeNumbers) {
  // G12.4 of 3173 is F8.0 plus four blanks: "   3173.    ", the point included.
  capture_console();
  define_golden();
  exec("MIGRAD", {200, 3173});
  exec("SET PRINT", {0});
  exec("CALL FCN", {12345});
  const std::string text = captured_output();
  EXPECT_NE(text.find("\n **    2 **MIGRAD    200.0       3173.    \n"), std::string::npos);
  // The limit is 0.001 * 3173 = 3.173, printed with two digits.
  EXPECT_NE(text.find(" CONVERGENCE WHEN EDM .LT. 0.32E+01\n"), std::string::npos);
  // 12345 has more digits before the point than the four that G12.4 can show, so the field changes
  // to exponent form. FIX, MIGRAD and SET PRINT took the numbers 1 to 3.
  EXPECT_NE(text.find("\n **    4 **CALL FCN   0.1234E+05\n"), std::string::npos);
  release_console();
}

TEST(Interactive, EmptyFieldAfterTheCommandIsTheFirstNumber) {
  // "migrad,,0.5": default call limit, tolerance 0.5; a leading empty field is nothing.
  capture_console(",migrad,,0.5\nreturn 1\n");
  define_golden();
  set_intrac(0);
  mnintr_(golden_fcn, nullptr);
  const std::string text = captured_output();
  // The empty field keeps its place and is echoed as 0, so 0.5 is still the second argument. Were
  // it dropped, 0.5 would become the call limit.
  EXPECT_NE(text.find("\n **    2 **MIGRAD    0.000      0.5000    \n"), std::string::npos);
  EXPECT_NE(text.find(" CONVERGENCE WHEN EDM .LT. 0.50E-03\n"), std::string::npos);
  // A call limit of 0 must be taken as the default: if it were used as it stands, the fit would
  // stop at once with a message about the limit.
  EXPECT_EQ(text.find("CALL LIMIT"), std::string::npos);
  release_console();
}

TEST(BadInput, HugeNumbersAreRefusedWithoutOverflow) {
  // Numbers far beyond any integer: refused with MINUIT's messages, never converted blindly.
  capture_console(
      "PARAMETERS\n"
      "1e300 'big' 1 1\n"
      "\n"
      "minos 0 1e300\n"
      "set input 1e300\n"
      "fix -1e300 1e300\n"
      "scan 1e300\n"
      "return 1\n");
  define_golden();
  set_intrac(0);
  mnintr_(golden_fcn, nullptr);
  const std::string text = captured_output();
  // A number too large for an integer is cut to 2000000000, which still fits in 32 bits, before it
  // is tested or printed.
  EXPECT_NE(text.find(" MINUIT USER ERROR.  PARAMETER NUMBER IS 2000000000\n"), std::string::npos);
  // Fortran integer fields fill with asterisks when the number is too wide. Ten digits fit neither
  // the field of five here nor those of four in the messages below.
  EXPECT_NE(text.find(" PARAMETER NUMBER ***** NOT VARIABLE. IGNORED.\n"), std::string::npos);
  EXPECT_NE(text.find(" PARAMETER**** IS UNDEFINED. IGNORED.\n"), std::string::npos);
  EXPECT_NE(text.find(" PARAMETER**** NOT VARIABLE.\n"), std::string::npos);
  EXPECT_NE(text.find(" SET INPUT: UNIT**** CANNOT BE USED FOR INPUT.  IGNORED.\n"),
            std::string::npos);
  EXPECT_NE(text.find(" END OF MINUIT COMMAND INPUT."), std::string::npos);
  release_console();
}

TEST(Interactive, PromptsOnlyInInteractiveModeAndStopsAtEndOfInput) {
  capture_console("show fcn\n");
  set_intrac(1);
  int i5 = 5, i6 = 6, i7 = 7;
  mninit_(&i5, &i6, &i7);
  mnintr_(golden_fcn, nullptr);
  std::string text = captured_output();
  EXPECT_NE(text.find(" ENTER MINUIT COMMAND:                  \n"), std::string::npos);
  // The input has no RETURN, so the loop must end by itself when the records run out.
  EXPECT_NE(text.find(" END OF MINUIT COMMAND INPUT."), std::string::npos);
  // A second capture starts with empty output, so the prompts of the interactive run above cannot
  // be found in the text of the batch run.
  capture_console("show fcn\n");
  set_intrac(0);
  mninit_(&i5, &i6, &i7);
  mnintr_(golden_fcn, nullptr);
  text = captured_output();
  EXPECT_EQ(text.find(" ENTER MINUIT COMMAND:"), std::string::npos);
  release_console();
}

// A socket file at `path`, as a server leaves it behind.
bool make_socket_file(const char* path) {
  // Binding a Unix socket creates the file, and closing the descriptor does not remove it. The
  // result is a socket file with nobody listening; the caller has to delete it.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // snprintf cuts a path longer than the address field and always terminates it, so callers should
  // pass short relative names.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path);
  const bool made = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return made;
}

TEST(Interactive, SetInputRefusesFifosSocketsAndDevices) {
  // Reading a FIFO blocks in the open, /dev/zero never ends its record: refused before opening.
  // A regular file and a directory are opened; a directory reads as an empty file.
  std::remove("input.fifo");
  // mkfifo, bind and mkdir all fail on a name that exists, so leftovers of an interrupted run are
  // cleared first. The text file needs no such step, since opening it for writing truncates it.
  std::remove("input.sock");
  rmdir("input.dir");
  ASSERT_EQ(mkfifo("input.fifo", 0600), 0);
  ASSERT_TRUE(make_socket_file("input.sock"));
  ASSERT_EQ(mkdir("input.dir", 0700), 0);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before MINUIT reads it.
  std::ofstream("input.txt") << "show fcn\n";
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"/dev/zero", " SET INPUT: /dev/zero IS A DEVICE, NOT A FILE.  IGNORED.\n"},
      {"input.fifo", " SET INPUT: input.fifo IS A FIFO, NOT A FILE.  IGNORED.\n"},
      {"input.sock", " SET INPUT: input.sock IS A SOCKET, NOT A FILE.  IGNORED.\n"},
      {"input.txt",
       " INPUT NOW BEING READ FROM UNIT   8: input.txt\n **********\n **    1 **SHOW FCN\n"},
      {"input.dir",
       " INPUT NOW BEING READ FROM UNIT   8: input.dir\n END OF DATA ON UNIT NO.  8\n"},
  };
  for (const auto& c : cases) {
    // Once the file is exhausted or refused, reading goes on with the next console record; that
    // "return 1" ends the loop in each case.
    capture_console(std::string("set input 8 ") + c.name + "\nreturn 1\n");
    set_intrac(0);
    int i5 = 5, i6 = 6, i7 = 7;
    mninit_(&i5, &i6, &i7);
    mnintr_(golden_fcn, nullptr);
    const std::string text = captured_output();
    EXPECT_NE(text.find(c.want), std::string::npos) << c.name << ":\n" << text;
    EXPECT_NE(text.find(" END OF MINUIT COMMAND INPUT."), std::string::npos) << c.name;
    // Unit 8 must have no stream in any of the cases: a refused name was not opened, and a file
    // read to its end has been closed again.
    EXPECT_EQ(mnio_unit_stream(8), nullptr) << c.name;
  }
  release_console();
  std::remove("input.fifo");
  std::remove("input.sock");
  std::remove("input.txt");
  rmdir("input.dir");
}

TEST(SaveUnit, WritesFort7AndKeepsItOpen) {
  capture_console();
  std::remove("fort.7");
  define_golden();
  exec("MIGRAD");
  exec("SAVE");
  ASSERT_NE(mnio_unit_stream(7), nullptr);
  // The unit stays open after SAVE, so its buffer has to be flushed before a second handle on the
  // same file can see the records.
  EXPECT_EQ(mnio_flush_unit(7), 0);
  FILE* f = std::fopen("fort.7", "r");
  ASSERT_NE(f, nullptr);
  char buf[4096];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  const std::string saved(buf, n);
  // 41 characters: 11 for "SET TITLE " and its newline, 7 for the title, 11 for PARAMETERS and 12
  // of the first parameter record.
  EXPECT_EQ(saved.substr(0, 41), "SET TITLE \ngolden\nPARAMETERS\n     1'Re(X)");
  EXPECT_NE(saved.find("\n \nSET COVARIANCE     2\n"), std::string::npos);
  // Ten records: two for the title, PARAMETERS, four parameters, the blank, then SET COVARIANCE
  // and one line with the three elements of the 2 by 2 matrix.
  EXPECT_NE(captured_output().find("    10 RECORDS WRITTEN TO UNIT   7:fort.7"), std::string::npos);
  release_console();
}

std::string file_text(const char* path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(SaveUnit, ReportsAFileThatCannotBeWritten) {
  // fort.7 a directory: the file cannot be created; a link to /dev/full: every write fails.
  // Either way SAVE says so, claims no records and shows none on the console.
  mnio_close_units();
  // A directory of its own, because fort.7 is replaced here by a directory and by a link.
  // Everything below uses relative names, so the test must change back before it removes the
  // directory.
  mkdir("save.dir", 0700);
  ASSERT_EQ(chdir("save.dir"), 0);
  const struct {
    bool as_directory;
    const char* want;
  } cases[] = {
      {true,
       " UNIT   7 IS NOT OPENED.  CANNOT OPEN FILE: fort.7\n"
       " NO RECORDS WRITTEN TO UNIT   7:fort.7\n\n"},
      {false,
       " CURRENT VALUES WILL BE SAVED ON UNIT  7: fort.7\n\n"
       " WRITE ERROR ON UNIT   7:fort.7  SAVED RECORDS ARE INCOMPLETE.\n\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.as_directory ? mkdir("fort.7", 0700) : symlink("/dev/full", "fort.7"), 0);
    capture_console();
    define_golden();
    exec("MIGRAD");
    // define_golden and MIGRAD print PARAMETER headings of their own; only the text added by SAVE
    // may be searched below.
    const size_t before = captured_output().size();
    exec("SAVE");
    const std::string text = captured_output().substr(before);
    EXPECT_NE(text.find(c.want), std::string::npos) << text;
    EXPECT_EQ(text.find("INCLUDING"), std::string::npos) << text;
    EXPECT_EQ(text.find("PARAMETERS"), std::string::npos) << text;
    // A directory cannot be opened for writing, so the unit has no stream. /dev/full opens
    // normally and fails only when data are written, so there the stream exists.
    EXPECT_EQ(mnio_unit_stream(7) == nullptr, c.as_directory);
    release_console();
    // The unit must be closed before its file is removed; otherwise the next SAVE would go on
    // writing to the old stream and not open the new fort.7.
    mnio_close_units();
    ASSERT_EQ(c.as_directory ? rmdir("fort.7") : unlink("fort.7"), 0);
  }
  // A unit that could not be opened is tried again at the next SAVE.
  capture_console();
  define_golden();
  exec("SAVE");
  // Eight records and not ten: there was no fit after the definition, so the two covariance
  // records are missing.
  EXPECT_NE(captured_output().find("     8 RECORDS WRITTEN TO UNIT   7:fort.7\n"),
            std::string::npos);
  EXPECT_EQ(file_text("fort.7").substr(0, 18), "SET TITLE \ngolden\n");
  // Closed, the unit is opened anew by the next SAVE: the file holds that SAVE alone.
  mnio_close_units();
  EXPECT_EQ(mnio_unit_stream(7), nullptr);
  // Two SAVEs without a close between them go one after the other into the same open file.
  exec("SAVE");
  exec("SAVE");
  mnio_close_units();
  const std::string saved = file_text("fort.7");
  EXPECT_EQ(saved.find("SET TITLE"), 0u);
  EXPECT_NE(saved.find("SET TITLE", 1), std::string::npos);
  // Exactly two titles: one from each of the last two SAVEs, and none left from the SAVE made
  // before the unit was closed.
  EXPECT_EQ(saved.find("SET TITLE", saved.find("SET TITLE", 1) + 1), std::string::npos);
  release_console();
  std::remove("fort.7");
  ASSERT_EQ(chdir(".."), 0);
  rmdir("save.dir");
}

}  // namespace
}  // namespace mntest
