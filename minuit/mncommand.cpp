// One MINUIT command: recognition by its first three letters, defaults, dispatch, SET and SHOW.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fformat.h"
#include "mnengine.h"
#include "mnio_internal.h"

namespace mn {

namespace {

// The commands, and the second words of SET and SHOW. A row is found by its first three
// letters, the first matching row in table order; it is dispatched by its name, not its row.
enum class CommandId {
  kMinimize,
  kSeek,
  kSimplex,
  kMigrad,
  kMinos,
  kSet,
  kShow,
  kTopOfPage,
  kFix,
  kRestore,
  kRelease,
  kScan,
  kContour,
  kHesse,
  kSave,
  kImprove,
  kCallFcn,
  kStandard,
  kEnd,
  kExit,
  kReturn,
  kClear,
  kHelp,
  kMnContour,
  kStop,
  kJump,
  kBlank,
  // Obsolete: answered with the command to use instead (kObsolete), then done as that one.
  kCovariance,
  kPrintout,
  kGradient,
  kMatout,
  kErrorDef,
  kLimits,
  kPunch,
  // Must stay last: it is the number of commands, which the checks on kCommands and kObsolete rely
  // on. The obsolete ids must also stay together just before it, since their number is computed as
  // kCount minus kCovariance.
  kCount
};

// A row of the command table. Lookup compares the first three characters of the name, and execute
// copies the name into s.from to record which command set the current values.
struct CommandEntry {
  const char* name;  // 10 characters
  CommandId id;
};

// Order matters where two names share three letters: MINIMIZE stands before MINOS, so "MIN" alone
// selects MINIMIZE, and find_command handles "MINO" separately. The blank row matches an empty
// command, which same3 pads to three blanks.
constexpr CommandEntry kCommands[] = {
    {"MINIMIZE  ", CommandId::kMinimize}, {"SEEK      ", CommandId::kSeek},
    {"SIMPLEX   ", CommandId::kSimplex},  {"MIGRAD    ", CommandId::kMigrad},
    {"MINOS     ", CommandId::kMinos},    {"SET xxx   ", CommandId::kSet},
    {"SHOW xxx  ", CommandId::kShow},     {"TOP of pag", CommandId::kTopOfPage},
    {"FIX       ", CommandId::kFix},      {"RESTORE   ", CommandId::kRestore},
    {"RELEASE   ", CommandId::kRelease},  {"SCAN      ", CommandId::kScan},
    {"CONTOUR   ", CommandId::kContour},  {"HESSE     ", CommandId::kHesse},
    {"SAVE      ", CommandId::kSave},     {"IMPROVE   ", CommandId::kImprove},
    {"CALL fcn  ", CommandId::kCallFcn},  {"STANDARD  ", CommandId::kStandard},
    {"END       ", CommandId::kEnd},      {"EXIT      ", CommandId::kExit},
    {"RETURN    ", CommandId::kReturn},   {"CLEAR     ", CommandId::kClear},
    {"HELP      ", CommandId::kHelp},     {"MNCONTOUR ", CommandId::kMnContour},
    {"STOP      ", CommandId::kStop},     {"JUMP      ", CommandId::kJump},
    {"          ", CommandId::kBlank},    {"COVARIANCE", CommandId::kCovariance},
    {"PRINTOUT  ", CommandId::kPrintout}, {"GRADIENT  ", CommandId::kGradient},
    {"MATOUT    ", CommandId::kMatout},   {"ERROR DEF ", CommandId::kErrorDef},
    {"LIMITS    ", CommandId::kLimits},   {"PUNCH     ", CommandId::kPunch}};

enum class SetWord {
  kFcnValue,
  kParameters,
  kLimits,
  kCovariance,
  kCorrelations,
  kPrint,
  kNoGradient,
  kGradient,
  kErrorDef,
  kInput,
  kWidth,
  kLines,
  kNoWarnings,
  kWarnings,
  kRandom,
  kTitle,
  kStrategy,
  kEigenvalues,
  kPageThrow,
  kMinos,
  kEpsMachine,
  kOutputFile,
  kBatch,
  kInteractive,
  kVersion,
  kReserve,
  kNoDebug,
  kDebug,
  kShow,
  kSet,
  kCount,
  kNone = kCount  // no second word, or none of the table
};

// A row of the table that SET and SHOW share. The capitals in the name mark the letters that are
// compared, and commands are upper-cased before the lookup, so a row takes part in matching when
// its first three letters are capitals.
struct SetWordEntry {
  const char* name;  // 10 characters
  SetWord id;
  bool in_show_all;  // listed, in table order, after an unknown SHOW word
};

// The row "reserve" is in lower case and so cannot match an upper-cased command. It is reached
// through the full SHOW listing, where show() prints nothing for it.
constexpr SetWordEntry kSetWords[] = {
    {"FCN value ", SetWord::kFcnValue, true},     {"PARameters", SetWord::kParameters, true},
    {"LIMits    ", SetWord::kLimits, true},       {"COVariance", SetWord::kCovariance, true},
    {"CORrelatio", SetWord::kCorrelations, true}, {"PRInt levl", SetWord::kPrint, true},
    {"NOGradient", SetWord::kNoGradient, true},   {"GRAdient  ", SetWord::kGradient, true},
    {"ERRor def ", SetWord::kErrorDef, true},     {"INPut file", SetWord::kInput, true},
    {"WIDth page", SetWord::kWidth, true},        {"LINes page", SetWord::kLines, true},
    {"NOWarnings", SetWord::kNoWarnings, true},   {"WARnings  ", SetWord::kWarnings, true},
    {"RANdom gen", SetWord::kRandom, true},       {"TITle     ", SetWord::kTitle, true},
    {"STRategy  ", SetWord::kStrategy, true},     {"EIGenvalue", SetWord::kEigenvalues, true},
    {"PAGe throw", SetWord::kPageThrow, true},    {"MINos errs", SetWord::kMinos, true},
    {"EPSmachine", SetWord::kEpsMachine, true},   {"OUTputfile", SetWord::kOutputFile, true},
    {"BATch     ", SetWord::kBatch, true},        {"INTeractiv", SetWord::kInteractive, true},
    {"VERsion   ", SetWord::kVersion, true},      {"reserve   ", SetWord::kReserve, true},
    {"NODebug   ", SetWord::kNoDebug, false},     {"DEBug     ", SetWord::kDebug, false},
    {"SHOw      ", SetWord::kShow, false},        {"SET       ", SetWord::kSet, false}};

// Every name of the enumeration in its table exactly once, and names of ten characters: a row
// added to a table without its name, or a name without its row, does not build.
template <typename Entry, size_t N, typename Id>
constexpr bool names_each_id_once(const Entry (&table)[N], Id count) {
  // Equal sizes plus one sighting of each id below N prove that the table and the enumeration
  // match one to one, so no row can carry kCount or a repeated id.
  if (N != static_cast<size_t>(count)) return false;
  for (size_t id = 0; id < N; ++id) {
    int seen = 0;
    // The comparison adds 1 or 0, so seen ends as the number of rows carrying this id.
    for (const Entry& e : table) seen += static_cast<size_t>(e.id) == id;
    if (seen != 1) return false;
  }
  for (const Entry& e : table) {
    size_t len = 0;
    while (e.name[len] != 0) ++len;
    if (len != 10) return false;
  }
  return true;
}
static_assert(names_each_id_once(kCommands, CommandId::kCount), "kCommands and CommandId differ");
static_assert(names_each_id_once(kSetWords, SetWord::kCount), "kSetWords and SetWord differ");

// An obsolete command: the message names the command to use, which is then done.
struct Obsolete {
  CommandId id;
  const char* use;
  CommandId by;  // kShow, kSet or kSave
  // The second word handed to set_command or show. It is not read when the replacement is SAVE,
  // whose row holds kNone.
  SetWord word;
};

constexpr Obsolete kObsolete[] = {
    {CommandId::kCovariance, "SHOW COVARIANCE", CommandId::kShow, SetWord::kCovariance},
    {CommandId::kPrintout, "SET PRINTOUT", CommandId::kSet, SetWord::kPrint},
    {CommandId::kGradient, "SET GRADIENT", CommandId::kSet, SetWord::kGradient},
    {CommandId::kMatout, "SHOW COVARIANCE", CommandId::kShow, SetWord::kCovariance},
    {CommandId::kErrorDef, "SET ERRDEF", CommandId::kSet, SetWord::kErrorDef},
    {CommandId::kLimits, "SET LIMITS", CommandId::kSet, SetWord::kLimits},
    {CommandId::kPunch, "SAVE", CommandId::kSave, SetWord::kNone}};
static_assert(sizeof kObsolete / sizeof kObsolete[0] ==
                  static_cast<size_t>(CommandId::kCount) -
                      static_cast<size_t>(CommandId::kCovariance),
              "one row per obsolete command");

// Indexed by the strategy number 0 to 2. show() clamps s.istrat before using it as an index.
const char* const kStrategies[3] = {" 0 (MINIMIZE THE NUMBER OF CALLS TO FUNCTION)",
                                    " 1 (TRY TO BALANCE SPEED AGAINST RELIABILITY)",
                                    " 2 (MAKE SURE MINIMUM TRUE, ERRORS CORRECT)  "};

// Changes the letters a to z alone, independently of the locale. Other characters pass through
// unchanged.
std::string upper(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

// Compares three characters of a, starting at position at, with the first three of entry. The
// position must not exceed a.size(): the three blanks added to a short word then guarantee three
// readable characters. For "SET P" with at = 4 the text compared is "P" and two blanks, which does
// not match "PAR", so an abbreviation needs at least three letters.
bool same3(const std::string& a, size_t at, const char* entry) {
  if (a.size() < at + 3) {
    // Shorter words are compared blank-padded, as a Fortran substring would be.
    std::string padded = a + "   ";
    return std::strncmp(padded.c_str() + at, entry, 3) == 0;
  }
  return std::strncmp(a.c_str() + at, entry, 3) == 0;
}

// A command's integer argument: saturates at +-2e9; NaN counts as -2e9, below every valid
// number, so that it is refused as a parameter number and clamped like one too low.
int to_int(double v) {
  return static_cast<int>(truncate_to_long(v, kIntegerLimit, -kIntegerLimit));
}

// Limit on function calls when the command gives none. It grows with the square of the number of
// variable parameters: for n = 3 it is 200 + 300 + 45 = 545.
long call_limit_default(const State& s) {
  const long n = s.npar();
  return 200 + 100 * n + 5 * n * n;
}

// Prints the command between two lines of asterisks, with its running number. The first four
// arguments share the line of the command and the rest follow in groups of four, so nine arguments
// take three lines: 4, 4 and 1.
void echo_command(const State& s, const std::string& cword, const double* args, int nargs) {
  out(s, " **********");
  std::string line = " **" + fi(5, s.command_count) + " **" + cword;
  const int first = std::min(nargs, 4);
  if (first > 0) line += " ";
  for (int i = 0; i < first; ++i) line += fg(12, 4, args[i]);
  out(s, line);
  for (int i = 4; i < nargs; i += 4) {
    std::string more(11, ' ');
    for (int j = i; j < std::min(nargs, i + 4); ++j) more += fg(12, 4, args[j]);
    out(s, more);
  }
  out(s, " **********");
}

// SHOW and SET share one table; the second word starts after the first blank.
SetWord find_set_word(const std::string& cword) {
  size_t p = cword.find(' ');
  // A command without a blank has no second word. Several blanks before the second word are
  // skipped, and a command that ends in blanks also counts as having none.
  if (p == std::string::npos) return SetWord::kNone;
  while (p < cword.size() && cword[p] == ' ') ++p;
  if (p >= cword.size()) return SetWord::kNone;
  for (const SetWordEntry& e : kSetWords)
    if (same3(cword, p, e.name)) return e.id;
  return SetWord::kNone;
}

// Prints the current setting for one second word, without looking at the print level itself.
// Besides SHOW, set_command uses it to confirm a new strategy or machine accuracy, and execute
// runs it over the table after an unknown SHOW word.
void show(State& s, const Fcn& f, SetWord which) {
  switch (which) {
    case SetWord::kFcnValue:
      // Before the first evaluation there is no function value to show, so FCN is evaluated first.
      if (s.amin == kUndefined) first_call(s, f);
      print_status(s, 0);
      break;
    case SetWord::kParameters:
      print_status(s, 5);
      break;
    case SetWord::kLimits:
      print_status(s, 1);
      break;
    case SetWord::kCovariance:
      print_matrix(s, 1);
      break;
    case SetWord::kCorrelations:
      print_matrix(s, 0);
      break;
    case SetWord::kPrint:
      out(s, " ALLOWED PRINT LEVELS ARE:");
      out(s, "                           -1: NO OUTPUT EXCEPT FROM \"SHOW\"");
      out(s, "                            0: REDUCED OUTPUT");
      out(s, "                            1: NORMAL OUTPUT");
      out(s, "                            2: EXTRA OUTPUT FOR PROBLEM CASES");
      out(s, "                            3: MAXIMUM OUTPUT");
      out(s, "");
      out(s, " CURRENT PRINTOUT LEVEL IS" + fi(3, s.print_level));
      break;
    case SetWord::kNoGradient:
    case SetWord::kGradient:
      if (s.user_gradient)
        out(s, " *** USER-CALCULATED DERIVATIVES (GRADIENT) WILL BE USED.");
      else
        out(s, " NOGRAD IS SET.  DERIVATIVES NOT COMPUTED IN FCN.");
      break;
    case SetWord::kErrorDef:
      out(s, " ERRORS CORRESPOND TO FUNCTION CHANGE OF" + fg(13, 5, s.up));
      break;
    case SetWord::kInput:
      out(s, " INPUT NOW BEING READ ON UNIT" + fi(4, s.isysrd));
      break;
    case SetWord::kWidth:
      out(s, "          PAGE WIDTH IS SET TO" + fi(4, s.page_width) + " COLUMNS");
      break;
    case SetWord::kLines:
      out(s, "          PAGE LENGTH IS SET TO" + fi(4, s.page_lines) + " LINES");
      break;
    case SetWord::kNoWarnings:
    case SetWord::kWarnings:
      out(s, s.warnings ? " MINUIT WARNING MESSAGES ARE PRINTED."
                        : " MINUIT WARNING MESSAGES ARE SUPPRESSED.");
      break;
    case SetWord::kRandom:
      out(s, " MINUIT RANDOM NUMBER SEED IS CURRENTLY=" + fi(12, s.seed));
      break;
    case SetWord::kTitle:
      out(s, " TITLE OF CURRENT TASK IS:" + s.title);
      break;
    case SetWord::kStrategy:
      out(s, " ALLOWED STRATEGIES ARE:");
      for (const char* t : kStrategies) out(s, std::string(20, ' ') + t);
      out(s, " NOW USING STRATEGY " + std::string(kStrategies[std::clamp(s.istrat, 0, 2)]));
      out(s, "");
      break;
    case SetWord::kEigenvalues:
      print_eigenvalues(s);
      break;
    case SetWord::kPageThrow:
      out(s, " PAGE THROW CARRIAGE CONTROL =" + fi(3, s.new_page));
      if (s.new_page == 0) out(s, " NO PAGE THROWS IN MINUIT OUTPUT");
      break;
    case SetWord::kMinos: {
      bool any = false;
      // Errors of zero on both sides mean that MINOS has produced nothing for a parameter. One
      // nonzero side on one variable parameter is enough to print the table.
      for (int i = 0; i < s.npar(); ++i)
        if (s.par[s.ext[i]].eplus != 0 || s.par[s.ext[i]].eminus != 0) any = true;
      if (any)
        print_status(s, 4);
      else
        out(s, "       THERE ARE NO MINOS ERRORS TO SHOW.");
      break;
    }
    case SetWord::kEpsMachine:
      out(s, " FLOATING-POINT NUMBERS ASSUMED ACCURATE TO" + fe(10, 3, s.epsmac));
      break;
    case SetWord::kOutputFile:
      out(s, "  MINUIT PRIMARY OUTPUT TO UNIT" + fi(3, s.isyswr));
      break;
    case SetWord::kBatch:
    case SetWord::kInteractive:
      out(s, s.interactive ? " THIS IS MINUIT IN INTERACTIVE MODE."
                           : " THIS IS MINUIT IN BATCH MODE.");
      break;
    case SetWord::kVersion:
      out(s, " THIS IS MINUIT VERSION:" + std::string(kVersion));
      break;
    case SetWord::kNoDebug:
    case SetWord::kDebug:
      out(s, s.debug ? " DEBUG OPTION IS ON." : " DEBUG OPTION IS OFF.");
      break;
    // Words without a value to display, such as kReserve, kShow and kSet, print nothing. The
    // listing after an unknown SHOW word can therefore pass kReserve through here.
    default:
      break;
  }
}

// Declared ahead because set_command, which comes first, calls it.
int set_limits(State& s, const double* w, int nargs);

// Applies one SET word. The values come from s.word7, which execute has filled with the arguments
// and padded with zeros, so a missing argument reads as 0: SET PRINT without a number sets level
// 0. The count nargs matters for the limits alone, where a missing value and a zero mean different
// things.
void set_command(State& s, const Fcn& f, SetWord which, int nargs) {
  const std::vector<double>& w = s.word7;
  switch (which) {
    case SetWord::kParameters: {  // PARameter
      // With no argument w[0] is 0 and k becomes -1, which the range test refuses before s.par is
      // indexed.
      const int k = to_int(w[0]) - 1;
      if (k < 0 || k >= s.nu || s.par[k].kind == kUndefinedPar) {
        out(s, " UNDEFINED PARAMETER NUMBER.  IGNORED.");
        return;
      }
      s.u[k] = w[1];
      // The internal coordinates have to follow the new external value before reset() and any
      // later minimisation use them.
      external_to_internal(s);
      // The covariance status is saved before reset() and put back afterwards, capped at 1: the
      // matrix was found at another point, so a higher status would claim too much. A lower status
      // stays as it was.
      const int keep = s.cov_status;
      reset(s, 1);
      s.cov_status = std::min(keep, 1);
      s.from = "SET PARM";
      s.nfcnfr = s.nfcn;
      s.status = "NEW VALUES";
      return;
    }
    case SetWord::kLimits:
      set_limits(s, w.data(), nargs);
      return;
    case SetWord::kPrint:
      // Out-of-range levels are clamped: 7 becomes 3 and -5 becomes -1. NaN reaches this line as
      // -2e9 and so also gives -1.
      s.print_level = std::clamp(to_int(w[0]), -1, 3);
      return;
    case SetWord::kNoGradient:
      s.user_gradient = false;
      return;
    case SetWord::kGradient:
      s.user_gradient = true;
      // An argument of 1 accepts the user's gradient without the comparison. Any other value,
      // including none, asks for the check.
      s.check_gradient = to_int(w[0]) != 1;
      if (s.check_gradient && s.npar() > 0) {
        // Compare the user's gradient with the numerical one at the current point.
        if (s.amin == kUndefined) first_call(s, f);
        // Calling FCN with flag 2 makes it fill s.gin, which is indexed by external parameter
        // number.
        call_fcn(s, f, s.x.data(), 2);
        std::vector<double> user(s.npar());
        // The user's values are copied, in internal order, before derivatives() runs, so that
        // further FCN calls cannot disturb them.
        for (int i = 0; i < s.npar(); ++i) user[i] = s.gin[s.ext[i]];
        // The flag is off while derivatives() runs, so that s.grd holds numerical derivatives and
        // not the user's own, which would make the comparison meaningless.
        s.user_gradient = false;
        derivatives(s, f);
        s.user_gradient = true;
        bool agree = true;
        if (s.print_level >= 1) {
          out(s, " CHECK OF GRADIENT CALCULATION IN FCN");
          out(s, "            PARAMETER      G(IN FCN)   G(MINUIT)  DG(MINUIT)   AGREEMENT");
        }
        for (int i = 0; i < s.npar(); ++i) {
          // s.grd is taken with respect to the internal coordinate, the user's gradient with
          // respect to the external one. Dividing by dxdi brings both to external units.
          const double gnum = s.grd[i] / dxdi(s, i);
          // The tolerance is a thousandth of the two sizes together, with a floor from the
          // function value for gradients near zero. For 10.0 against 10.015 it is about 0.020, so
          // the difference of 0.015 passes. With s.amin = 100 and s.up = 1 the floor is about
          // 1e-4.
          const double tol = std::max(1e-3 * (std::fabs(gnum) + std::fabs(user[i])),
                                      1e-6 * (std::fabs(s.amin) + s.up));
          // A NaN on either side makes this comparison false, so it counts as disagreement.
          const bool ok = std::fabs(gnum - user[i]) <= tol;
          agree = agree && ok;
          if (s.print_level >= 1)
            out(s, std::string(7, ' ') + fi(5, s.ext[i] + 1L) + "  " + s.par[s.ext[i]].name +
                       fe(12, 4, user[i]) + fe(12, 4, gnum) + fe(12, 4, tol) + "    " +
                       (ok ? "GOOD" : " BAD"));
        }
        // One disagreeing parameter rejects the gradient as a whole, and the engine goes back to
        // numerical derivatives until SET GRADIENT is given again.
        if (!agree) {
          out(s, " MINUIT DOES NOT ACCEPT DERIVATIVE CALCULATIONS BY FCN");
          out(s, " TO FORCE ACCEPTANCE, ENTER \"SET GRAD    1\"");
          out(s, "");
          s.user_gradient = false;
        }
      }
      return;
    case SetWord::kErrorDef: {
      double newup = w[0];
      // Zero, negative, infinite and NaN values all fall back to 1.0. The negated comparison is
      // what catches NaN.
      if (!(newup > 0) || !std::isfinite(newup)) newup = 1.0;
      // MINOS errors belong to the function change they were computed for, so a new value clears
      // them for all parameters, and the parabolic errors are recomputed. Repeating the value in
      // force keeps existing MINOS results.
      if (newup != s.up) {
        s.up = newup;
        for (auto& p : s.par) p.eplus = p.eminus = 0.0;
        s.minos_done = false;
        update_errors(s);
      }
      return;
    }
    case SetWord::kWidth:
      // Widths below 50 are refused, not clamped: the old width stays in force.
      if (to_int(w[0]) >= 50)
        s.page_width = to_int(w[0]);
      else
        out(s, " PAGE WIDTH MUST BE AT LEAST 50.  IGNORED.");
      return;
    case SetWord::kLines:
      s.page_lines = std::max(to_int(w[0]), 0);
      return;
    case SetWord::kNoWarnings:
      s.warnings = false;
      return;
    case SetWord::kWarnings:
      s.warnings = true;
      return;
    case SetWord::kRandom:
      // A seed that is zero, negative or missing selects the fixed default, so the random sequence
      // is repeatable.
      s.seed = to_int(w[0]) > 0 ? to_int(w[0]) : 54217137;
      return;
    case SetWord::kStrategy: {
      const int st = to_int(w[0]);
      s.istrat = std::clamp(st, 0, 2);
      if (s.print_level > 0) show(s, f, SetWord::kStrategy);
      return;
    }
    case SetWord::kPageThrow:
      s.new_page = to_int(w[0]);
      return;
    case SetWord::kEpsMachine:
      // Values outside the open range 0 to 0.1 leave the accuracy unchanged, and NaN fails the
      // test too. epsma2 is derived from epsmac and must change with it: 1e-12 gives 2e-6. The
      // accuracy in force is printed in both cases, which shows whether the value was taken.
      if (w[0] > 0 && w[0] < 0.1) {
        s.epsmac = w[0];
        s.epsma2 = 2.0 * std::sqrt(s.epsmac);
      }
      show(s, f, SetWord::kEpsMachine);
      return;
    case SetWord::kOutputFile:
      // A unit that is not positive is ignored, so output stays on the current unit.
      s.isyswr = to_int(w[0]) > 0 ? to_int(w[0]) : s.isyswr;
      return;
    case SetWord::kBatch:
      s.interactive = false;
      return;
    case SetWord::kInteractive:
      s.interactive = true;
      return;
    case SetWord::kNoDebug:
      s.debug = false;
      return;
    case SetWord::kDebug:
      s.debug = true;
      return;
    // Reached by words that can be shown but not set, such as CORRELATIONS, EIGENVALUE and
    // VERSION.
    default:
      out(s, " ABOVE COMMAND IS ILLEGAL.   IGNORED");
      return;
  }
}

// Sets or removes parameter limits. Arguments are the parameter number, then the two limits. No
// arguments, or 0 alone, removes the limits of all variable parameters; 0 with two limits puts
// these on all of them; a number alone, or with equal limits, removes the limits of that
// parameter. The result is 0 in all cases, also after a refusal.
int set_limits(State& s, const double* w, int nargs) {
  const int k = nargs > 0 ? to_int(w[0]) : 0;
  // A limit left out counts as 0, so parameter 3 with the single limit 5 ends up between 0 and 5
  // after the swap in put_limits.
  const double lo = nargs > 1 ? w[1] : 0.0, hi = nargs > 2 ? w[2] : 0.0;
  // As in a parameter definition: such a limit makes every later value NaN.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    out(s, " LIMIT THAT IS NOT A NUMBER.  IGNORED.");
    return 0;
  }
  auto remove_limits = [&](int kk) {
    Parameter& p = s.par[kk];
    if (p.kind != kLimited) return;
    if (s.print_level > 0) out(s, " LIMITS REMOVED FROM PARAMETER" + fi(4, kk + 1L));
    const int i = p.internal;
    // A fixed parameter keeps its place in s.par but has no internal entry, so just its kind and
    // bounds change.
    if (i >= 0) {
      const double d = dxdi(s, i);
      // In this function a negative step marks a parameter with limits and a positive one a
      // parameter without. put_limits sets the opposite sign.
      if (d != 0 && s.gstep[i] != 0) s.gstep[i] = std::fabs(s.gstep[i]);
      // Without limits the internal coordinate equals the external value, so the transformed one
      // is replaced.
      s.x[i] = s.u[kk];
      s.werr[i] = std::fabs(s.werr[i]);
    }
    p.kind = kFree;
    p.lower = p.upper = 0;
  };
  auto put_limits = [&](int kk, double a, double b) {
    Parameter& p = s.par[kk];
    // Equal bounds leave no room to vary, so they are read as a request to remove the limits.
    if (a == b) {
      remove_limits(kk);
      return;
    }
    // The bounds may come in either order: 10 and -5 are stored as lower -5 and upper 10.
    if (b < a) std::swap(a, b);
    p.kind = kLimited;
    p.lower = a;
    p.upper = b;
    if (s.print_level > 0)
      out(s, " PARAMETER" + fi(3, kk + 1L) + " LIMITS SET TO" + fg(15, 5, a) + fg(15, 5, b));
    const int i = p.internal;
    if (i >= 0) {
      double pe = s.u[kk];
      // to_internal needs the new kind and bounds, so these are stored first. It works through the
      // pointer to pe, and the value left there is written back so that s.u and s.x describe the
      // same point.
      s.x[i] = to_internal(s, kk, &pe);
      s.u[kk] = pe;
      // The step now refers to the internal coordinate of a limited parameter and is capped at 0.5
      // in size: an old step of 2 becomes -0.5.
      s.gstep[i] = -std::min(std::fabs(s.gstep[i]), 0.5);
    }
  };
  if (nargs == 0 || k == 0) {
    for (int kk = 0; kk < s.nu; ++kk) {
      // Skips undefined and constant parameters, and those fixed at present. A fixed parameter can
      // still be changed by giving its number.
      if (s.par[kk].kind <= 0 || s.par[kk].internal < 0) continue;
      if (nargs <= 1 || k != 0)
        remove_limits(kk);
      else
        put_limits(kk, lo, hi);
    }
  } else if (k < 1 || k > s.nu || s.par[k - 1].kind <= 0) {
    // A refusal returns before the covariance is dropped, so a wrong number leaves the fit results
    // intact.
    out(s, " PARAMETER" + fi(4, k) + " IS NOT VARIABLE.");
    return 0;
  } else if (nargs == 1 || lo == hi) {
    remove_limits(k - 1);
  } else {
    put_limits(k - 1, lo, hi);
  }
  // Changed limits change the internal coordinates, so the old covariance and the estimated
  // distance to the minimum no longer apply. They are discarded, the internal point is rebuilt
  // from the external values, and the errors are updated last, from the new state.
  s.cov_status = kNoCov;
  s.dcovar = 1.0;
  s.edm = kBigEdm;
  reset(s, 0);
  external_to_internal(s);
  update_errors(s);
  return 0;
}

// Writes the title, the parameter definitions and, when there is one, the covariance as commands
// and data that can be read back. All records are built in memory before the unit is opened, so
// their number is known for the final message and a failed open writes none of them.
void save(State& s) {
  const long unit = s.isyssa;
  std::vector<std::string> lines;
  lines.push_back("SET TITLE ");
  lines.push_back(s.title);
  lines.push_back("PARAMETERS");
  for (int k = 0; k < s.nu; ++k) {
    const Parameter& p = s.par[k];
    if (p.kind == kUndefinedPar) continue;
    double err = 0;
    // A variable parameter takes its current error and a fixed one the error saved when it was
    // fixed, so that it can become variable again after reading back. A constant is written with
    // error 0.
    if (p.internal >= 0)
      err = s.werr[p.internal];
    else if (p.kind > 0)
      err = p.saved_werr;
    std::string line =
        " " + fi(5, k + 1L) + "'" + p.name + "'" + fe(13, 5, s.u[k]) + fe(13, 5, err);
    if (p.kind == kLimited) line += fe(13, 5, p.lower) + fe(13, 5, p.upper);
    lines.push_back(line);
  }
  // The blank record ends the list of parameter definitions.
  lines.push_back(" ");
  int ncovar = 0;
  // The symmetric matrix is written as its lower triangle, row by row, seven numbers to a record.
  // With 4 variable parameters there are 10 numbers: one full record and one of 3, plus the SET
  // COVARIANCE record, so ncovar is 3.
  if (s.cov_status >= kApproximate) {
    lines.push_back("SET COVARIANCE" + fi(6, s.npar()));
    std::string row;
    int count = 0;
    for (int i = 0; i < s.npar(); ++i)
      for (int j = 0; j <= i; ++j) {
        row += fe(11, 4, s.V(i, j));
        if (++count % 7 == 0) {
          lines.push_back(row + "   ");
          row.clear();
          ++ncovar;
        }
      }
    // Writes the last, partly filled record. When the count is a multiple of 7 the row is already
    // empty and no blank record is added.
    if (!row.empty()) {
      lines.push_back(row + "   ");
      ++ncovar;
    }
    ++ncovar;  // the SET COVARIANCE record
  }
  const std::string file = "fort." + std::to_string(unit);
  // The records go to the file or nowhere: never to the console in its place.
  if (open_output_unit(unit) == nullptr) {
    out(s, " UNIT" + fi(4, unit) + " IS NOT OPENED.  CANNOT OPEN FILE: " + file);
    out(s, " NO RECORDS WRITTEN TO UNIT" + fi(4, unit) + ":" + file);
    out(s, "");
    return;
  }
  out(s, " CURRENT VALUES WILL BE SAVED ON UNIT" + fi(3, unit) + ": " + file);
  out(s, "");
  for (const std::string& l : lines) write_line(unit, l);
  // Write failures are checked once, on the flush, so success is reported after the records have
  // been handed over.
  if (!flush_output_unit(unit)) {
    out(s, " WRITE ERROR ON UNIT" + fi(4, unit) + ":" + file + "  SAVED RECORDS ARE INCOMPLETE.");
    out(s, "");
    return;
  }
  out(s, " " + fi(5, static_cast<long>(lines.size())) + " RECORDS WRITTEN TO UNIT" + fi(4, unit) +
             ":" + file);
  if (ncovar > 0)
    out(s, " INCLUDING" + fi(5, ncovar) + " RECORDS FOR THE COVARIANCE MATRIX.");
  else if (s.print_level >= 1)
    out(s, " NO COVARIANCE MATRIX.");
  out(s, "");
}

// Declared ahead because execute calls it, while the definition follows the help texts further
// down.
void help(State& s, const std::string& topic);

// The first row whose first three letters match; "MINO" selects MINOS before MINIMIZE.
const CommandEntry* find_command(const std::string& cword) {
  if (cword.compare(0, 4, "MINO") == 0)
    for (const CommandEntry& e : kCommands)
      if (e.id == CommandId::kMinos) return &e;
  for (const CommandEntry& e : kCommands)
    if (same3(cword, 0, e.name)) return &e;
  // No row matched. execute turns this into the unknown-command message and return value 3.
  return nullptr;
}

// Prints the advice, then runs the replacement. The arguments need no conversion, because
// set_command reads them from s.word7, where execute has already put them. The static_assert on
// kObsolete keeps one row for each obsolete command, so the loop finds its row.
void obsolete_command(State& s, const Fcn& f, CommandId id, const std::string& cword, int nargs) {
  for (const Obsolete& o : kObsolete) {
    if (o.id != id) continue;
    out(s, " OBSOLETE COMMAND:" + cword + "   PLEASE USE " + o.use);
    if (o.by == CommandId::kSet)
      set_command(s, f, o.word, nargs);
    else if (o.by == CommandId::kShow)
      show(s, f, o.word);
    else
      save(s);
    return;
  }
}

}  // namespace

// Runs one command from start to finish: prepares the state, finds the command and dispatches it.
// Returns 0 when done, 1 for a blank command, 3 for an unknown command or unusable argument, 4
// when a method failed or did not converge, 10 for END, 11 for EXIT or STOP and 12 for RETURN.
// Some refusals, such as an unknown SET word, print a message and still return 0. args may be null
// when nargs is 0.
int execute(State& s, const Fcn& f, const std::string& command, const double* args, int nargs) {
  lay_out_covariance(s);
  // Commands are cut to 20 characters before matching, which also limits the second word of SET,
  // SHOW and HELP.
  std::string cword = upper(command.substr(0, std::min<size_t>(command.size(), 20)));
  nargs = std::clamp(nargs, 0, kMaxArgs);
  // All slots are rewritten, so that no argument of the previous command can be taken for one of
  // this command.
  for (int i = 0; i < kMaxArgs; ++i) s.word7[i] = i < nargs ? args[i] : 0.0;
  ++s.command_count;
  s.nfcnlc = s.nfcn;
  // A request for a negative print level is not echoed, so SET PRINT -1 silences output from its
  // own line on. The test on s.print_level uses the level before the change.
  if (cword.compare(0, 7, "SET PRI") != 0 || s.word7[0] >= 0) {
    if (s.print_level >= 0) echo_command(s, cword, args, nargs);
  }
  const double w0 = s.word7[0];
  // The first argument is taken as the call limit for every command and rounded to the nearest
  // integer: 500.4 gives 500. Zero, negative, NaN and huge values select the default. Commands
  // whose first argument is a parameter number replace the limit later if they need one.
  s.nfcnmx = w0 > 0 && w0 < 2.0e9 ? static_cast<long>(w0 + 0.5) : 0;
  if (s.nfcnmx <= 0) s.nfcnmx = call_limit_default(s);
  s.epsi = s.word7[1];
  // A tolerance that is missing, not positive or NaN becomes a tenth of the error definition,
  // which is 0.1 when s.up is 1.
  if (!(s.epsi > 0)) s.epsi = 0.1 * s.up;
  // These flags describe the command in progress. Left over from the last one, they would make the
  // branches below stop early or repeat a minimisation.
  s.new_minimum = false;
  s.header_due = true;
  s.call_limit = false;
  const CommandEntry* found = find_command(cword);
  if (found == nullptr) {
    out(s, std::string(11, ' ') + "UNKNOWN COMMAND IGNORED:" + command.substr(0, 20));
    return 3;
  }
  const CommandId id = found->id;
  // These commands inspect or configure the engine, so the record of which command produced the
  // current values is left alone.
  if (id != CommandId::kSet && id != CommandId::kShow && id != CommandId::kTopOfPage &&
      id != CommandId::kHelp) {
    s.from = pad_right(found->name, 8);
    s.nfcnfr = s.nfcn;
  }
  int ierflg = 0;
  switch (id) {
    case CommandId::kMinimize:
    case CommandId::kMigrad: {
      long nf = s.nfcn;
      s.apsi = s.epsi;
      migrad(s, f);
      update_errors(s);
      // Success on the first attempt ends both commands with 0. From here on the result is 4
      // unless the second MIGRAD run converges.
      if (s.converged >= 1) break;
      ierflg = 4;
      // MINIMIZE goes on to SIMPLEX, MIGRAD does not. With the call limit used up neither has
      // calls left to continue.
      if (s.call_limit || id == CommandId::kMigrad) break;
      // Takes the calls just used off the limit, so that all stages share one allowance. With a
      // limit of 1000 and s.nfcn going from 100 to 350, 750 remain. nf is then moved up so that
      // the next stage is charged for its own calls.
      s.nfcnmx += nf - s.nfcn;
      nf = s.nfcn;
      simplex(s, f);
      if (s.call_limit) break;
      s.nfcnmx += nf - s.nfcn;
      migrad(s, f);
      if (s.converged >= 1) ierflg = 0;
      update_errors(s);
      break;
    }
    case CommandId::kSeek:
      seek(s, f);
      break;
    case CommandId::kSimplex:
      simplex(s, f);
      if (s.converged < 1) ierflg = 4;
      break;
    case CommandId::kMinos: {
      // Ceiling for the whole command, including repeated minimisations, while s.nfcnmx limits one
      // search. With 3 variable parameters and a limit of 500 it allows 2 * 4 * 500 = 4000 further
      // calls.
      const long nsuper = s.nfcn + 2L * (s.npar() + 1) * s.nfcnmx;
      // For MINOS the second argument is a parameter number, so the tolerance taken from it above
      // is replaced by the default.
      s.epsi = 0.1 * s.up;
      for (;;) {
        // Repeated in each round, because the MIGRAD run at the end of a round may leave no usable
        // covariance.
        ensure_covariance(s, f, "MINOS");
        minos(s, f);
        if (s.call_limit) ierflg = 4;  // a side ran out of calls
        // Errors measured from a point that is not the lowest are worthless. When MINOS comes
        // across a lower value, the function is minimised again from there and the analysis starts
        // over, until no new minimum turns up or the ceiling is reached.
        if (!s.new_minimum) break;
        reset(s, 0);
        migrad(s, f);
        update_errors(s);
        if (s.nfcn >= nsuper) {
          out(s, "");
          out(s, " TOO MANY FUNCTION CALLS. MINOS GIVES UP");
          ierflg = 4;
          break;
        }
      }
      break;
    }
    case CommandId::kSet:
    case CommandId::kShow: {
      const bool is_show = id == CommandId::kShow;
      const SetWord which = find_set_word(cword);
      if (which == SetWord::kNone) {
        out(s, " " + cword + ": UNKNOWN " + (is_show ? "SHOW" : "SET") + " SUBCOMMAND IGNORED.");
        // An unknown SHOW word is answered with the current value of each listed setting. An
        // unknown SET word changes nothing.
        if (is_show) {
          out(s, " SHOW ALL ALLOWED SUBCOMMANDS:");
          for (const SetWordEntry& e : kSetWords)
            if (e.in_show_all) show(s, f, e.id);
        }
        break;
      }
      if (is_show) {
        show(s, f, which);
        break;
      }
      // SET TITLE, INPUT and COVARIANCE belong to the interactive loop.
      if (which == SetWord::kCovariance || which == SetWord::kInput || which == SetWord::kTitle) {
        out(s, " ABOVE COMMAND IS ILLEGAL.   IGNORED");
        break;
      }
      set_command(s, f, which, nargs);
      break;
    }
    case CommandId::kTopOfPage:
      write_line(s.isyswr, "1");
      break;
    case CommandId::kFix:
    // Both commands take a list of parameter numbers and treat them one by one, so a bad number is
    // reported and skipped while the others still take effect.
    case CommandId::kRelease: {
      const bool to_fix = id == CommandId::kFix;
      bool freed = false, fixed = false;
      if (nargs == 0) {
        out(s, cword + ":  NO PARAMETERS REQUESTED ");
        break;
      }
      for (int a = 0; a < nargs; ++a) {
        const int iext = to_int(args[a]);
        std::string why = " IS UNDEFINED.";
        // The range is tested first, so that s.par is not indexed with a number outside 1 to s.nu.
        bool ok = iext > 0 && iext <= s.nu && s.par[iext - 1].kind != kUndefinedPar;
        if (ok && s.par[iext - 1].kind == kConstant) {
          why = " IS CONSTANT.  ";
          ok = false;
        }
        if (ok) {
          // Read anew for each argument, because the earlier ones in the list may have changed the
          // internal numbering. In FIX 2 2 the second 2 finds no internal index and is reported as
          // already fixed.
          const int iint = s.par[iext - 1].internal;
          if (to_fix) {
            if (iint < 0) {
              why = " ALREADY FIXED.";
              ok = false;
            } else if (fix_internal(s, iint)) {
              fixed = true;
            } else {
              // fix_internal refused. ok stays true, so no second message is printed here, and the
              // failure shows in the return value.
              ierflg = 4;
            }
          } else {
            if (iint >= 0) {
              why = " ALREADY VARIABLE.";
              ok = false;
            } else {
              // The minus sign tells release() that this is one external parameter number and not
              // a RESTORE code of 0 or 1.
              release(s, -iext);
              freed = true;
            }
          }
        }
        if (!ok && s.print_level >= 0) out(s, " PARAMETER" + fi(4, iext) + why + " IGNORED.");
      }
      // Done once after the whole list. If no argument took effect, the results of the last fit
      // are kept.
      if (freed || fixed) reset(s, 0);
      // A parameter made variable again has no entries in the present covariance, so the matrix is
      // dropped and convergence withdrawn. Fixing alone does not discard it here.
      if (freed) {
        s.cov_status = kNoCov;
        s.dcovar = 1.0;
        s.edm = kBigEdm;
        s.converged = 0;
      }
      update_errors(s);
      if (s.print_level > 1) print_status(s, 5);
      break;
    }
    case CommandId::kRestore: {
      const int it = to_int(s.word7[0]);
      // 0 releases all fixed parameters and 1 the last one fixed. NaN arrives as -2e9 and is
      // refused with the rest.
      if (it > 1 || it < 0) {
        out(s, " IGNORED.  UNKNOWN ARGUMENT:" + fi(4, it));
        ierflg = 3;
        break;
      }
      // Taken before release(), which removes entries from the stack. With nothing fixed, the
      // covariance and the distance estimate stay valid.
      const bool freed = !s.fixed_stack.empty();
      release(s, it);
      if (freed) {
        reset(s, 0);
        s.cov_status = kNoCov;
        s.dcovar = 1.0;
        s.edm = kBigEdm;
      }
      break;
    }
    case CommandId::kScan: {
      const int iext = to_int(s.word7[0]);
      // Just a positive number is checked here. Without one, the scan covers all variable
      // parameters.
      if (iext > 0 && (iext > s.nu || s.par[iext - 1].internal < 0)) {
        out(s, " PARAMETER" + fi(4, iext) + " NOT VARIABLE.");
        ierflg = 3;
        break;
      }
      scan(s, f);
      break;
    }
    case CommandId::kContour: {
      int ke1 = to_int(s.word7[0]), ke2 = to_int(s.word7[1]);
      // With exactly two variable parameters the choice is clear, so the numbers may be left out.
      // The internal entries are turned into the 1-based external numbers that contour_plot
      // receives.
      if (ke1 == 0) {
        if (s.npar() == 2) {
          ke1 = s.ext[0] + 1;
          ke2 = s.ext[1] + 1;
        } else {
          out(s, cword + ":  NO PARAMETERS REQUESTED ");
          ierflg = 3;
          break;
        }
      }
      // The first argument is a parameter number here, so the limit derived from it above would be
      // far too small: CONTOUR 1 2 would allow a single call.
      s.nfcnmx = 1000;
      if (contour_plot(s, f, ke1, ke2) > 0) ierflg = 3;
      break;
    }
    case CommandId::kHesse:
      hesse(s, f);
      update_errors(s);
      if (s.print_level >= 0) print_status(s, 2);
      if (s.print_level >= 1) print_matrix(s, 1);
      break;
    case CommandId::kSave:
      save(s);
      break;
    case CommandId::kImprove: {
      // The search for another minimum starts from a covariance, so one is obtained first if
      // needed.
      ensure_covariance(s, f, "IMPROVE");
      improve(s, f);
      // A new minimum is a starting point, not a finished fit, so MIGRAD refines it and decides
      // the result. Finding no other minimum is reported as 4.
      if (s.new_minimum) {
        s.apsi = s.epsi;
        migrad(s, f);
        update_errors(s);
        if (s.converged < 1) ierflg = 4;
      } else {
        ierflg = 4;
      }
      break;
    }
    case CommandId::kCallFcn: {
      const int iflag = to_int(s.word7[0]);
      double fv = call_fcn(s, f, s.npar() > 0 ? s.x.data() : nullptr, iflag);
      if (s.npar() == 0) {
        // No variable parameter: the values are the external ones as defined.
      }
      // Remembers the value of the final call, which lets END, EXIT, RETURN and STOP skip a second
      // one at the same minimum.
      if (iflag == 3) s.fval3 = fv;
      if (iflag > 5) reset(s, 1);
      break;
    }
    case CommandId::kStandard:  // the user routine STAND does nothing here
      break;
    case CommandId::kEnd:
    case CommandId::kExit:
    case CommandId::kReturn:
    case CommandId::kStop: {
      const int it = to_int(s.word7[0]);
      // The final call is made unless it was already done at this function value or a nonzero
      // argument suppresses it. After CALL 3 at the minimum, s.fval3 equals s.amin and FCN is not
      // called again.
      if (s.fval3 != s.amin && it == 0) {
        if (s.print_level >= 0) out(s, " CALL TO USER FUNCTION WITH IFLAG = 3");
        const double fv = call_fcn(s, f, s.npar() > 0 ? s.x.data() : nullptr, 3);
        s.fval3 = fv;
      }
      // 11 covers EXIT and STOP. The text of the command then tells END and RETURN apart, since
      // the four share this branch.
      ierflg = 11;
      if (cword.compare(0, 3, "END") == 0) ierflg = 10;
      if (cword.compare(0, 3, "RET") == 0) ierflg = 12;
      break;
    }
    case CommandId::kClear:
      clear(s);
      if (s.print_level >= 1) out(s, " MINUIT MEMORY CLEARED. NO PARAMETERS NOW DEFINED.");
      break;
    case CommandId::kHelp: {
      size_t p = cword.find(' ');
      // "*" asks for the list of commands. In "HELP  SET PRI" the topic is "SET PRI", of which
      // help() compares the first three letters.
      std::string topic = "*";
      if (p != std::string::npos) {
        p = cword.find_first_not_of(' ', p);
        if (p != std::string::npos) topic = cword.substr(p);
      }
      help(s, topic);
      break;
    }
    case CommandId::kMnContour: {
      // Contour points need a tighter tolerance than the usual 0.1 * s.up. The second argument is
      // a parameter number, so the value taken from it is overwritten as well.
      s.epsi = 0.05 * s.up;
      int ke1 = to_int(s.word7[0]), ke2 = to_int(s.word7[1]);
      if (ke1 == 0 && s.npar() == 2) {
        ke1 = s.ext[0] + 1;
        ke2 = s.ext[1] + 1;
      }
      int npts = to_int(s.word7[2]);
      // The number of points defaults to 20 and is capped at 101.
      if (npts <= 0) npts = 20;
      if (npts > 101) npts = 101;
      // Allowance for the whole contour: 20 points with 2 variable parameters give 100 * 25 * 3 =
      // 7500 calls. It replaces the limit that was read from the first parameter number.
      s.nfcnmx = 100L * (npts + 5) * (s.npar() + 1);
      std::vector<double> xs, ys;
      const int got = contour_points(s, f, ke1, ke2, npts, &xs, &ys);
      // The order matters: -1 is also less than npts, so the unusable request must be tested
      // second to turn 4 into 3.
      if (got < npts) ierflg = 4;
      if (got == -1) ierflg = 3;
      break;
    }
    case CommandId::kJump: {
      double step = s.word7[0];
      // A step that is missing, not positive or NaN becomes 2 standard deviations.
      if (!(step > 0)) step = 2.0;
      for (int i = 0; i < s.npar(); ++i)
        s.x[i] += (2.0 * random_uniform(s) - 1.0) * step * s.werr[i];
      // The external values must match the moved internal point before FCN is evaluated there. A
      // random number of 0.75 with step 2 and error 0.1 moves a parameter by 0.5 * 2 * 0.1 = 0.1.
      // reset() follows the evaluation, as the old results belong to the point left behind.
      to_external(s, s.x.data());
      first_call(s, f);
      reset(s, 0);
      break;
    }
    case CommandId::kBlank:
      out(s, " BLANK COMMAND IGNORED.");
      ierflg = 1;
      break;
    case CommandId::kCovariance:
    case CommandId::kPrintout:
    case CommandId::kGradient:
    case CommandId::kMatout:
    case CommandId::kErrorDef:
    case CommandId::kLimits:
    case CommandId::kPunch:
      obsolete_command(s, f, id, cword, nargs);
      break;
    // Not a command and held by no table row. The case keeps the switch complete over the
    // enumeration.
    case CommandId::kCount:
      break;
  }
  return ierflg;
}

namespace {

// One help text. name is the three-letter key in capitals, or "MINO" for MINOS, and text holds its
// lines separated by newlines, with none after the last.
struct HelpEntry {
  const char* name;
  const char* text;
};

// MINIMIZE stands before MINOS and its key is a prefix of "MINO", which is why help() treats that
// topic apart. A new text needs a key that is not the start of another one.
const HelpEntry kHelp[] = {
    {"MIG",
     " ***>MIGrad  [maxcalls]  [tolerance]\n"
     " Causes minimization of the function by the method of Migrad,\n"
     " the most efficient and complete single method, recommended\n"
     " for general functions (see also MINImize).\n"
     " The minimization produces as a by-product the error matrix\n"
     " of the parameters, which is usually reliable unless warning\n"
     " messages are produced.\n"
     " The optional argument [maxcalls] specifies the (approximate)\n"
     " maximum number of function calls after which the calculation\n"
     " will be stopped even if it has not yet converged.\n"
     " The optional argument [tolerance] specifies required tolerance\n"
     " on the function value at the minimum.\n"
     " The default tolerance is 0.1, and the minimization will stop\n"
     " when the estimated vertical distance to the minimum (EDM) is\n"
     " less than 0.001*[tolerance]*UP (see [SET ERRordef])."},
    {"MIN",
     " ***>MINImize  [maxcalls] [tolerance]\n"
     " Causes minimization of the function by the method of Migrad,\n"
     " as does the MIGrad command, but switches to the SIMplex method\n"
     " if Migrad fails to converge. Arguments are as for MIGrad.\n"
     " Note that command requires four characters to be unambiguous."},
    {"MINO",
     " ***>MINOs  [maxcalls]  [parno] [parno] ...\n"
     " Causes a Minos error analysis to be performed on the parameters\n"
     " whose numbers [parno] are specified. If none are specified,\n"
     " Minos errors are calculated for all variable parameters.\n"
     " Minos errors may be expensive to calculate, but are very\n"
     " reliable since they take account of non-linearities in the\n"
     " problem as well as parameter correlations, and are in general\n"
     " asymmetric.\n"
     " The optional argument [maxcalls] specifies the (approximate)\n"
     " maximum number of function calls per parameter requested,\n"
     " after which the calculation will stop for that parameter."},
    {"SIM",
     " ***>SIMplex  [maxcalls]  [tolerance]\n"
     " Performs a function minimization using the simplex method of\n"
     " Nelder and Mead. Minimization terminates either when the\n"
     " function has been called (approximately) [maxcalls] times,\n"
     " or when the estimated vertical distance to minimum (EDM) is\n"
     " less than [tolerance].\n"
     " The default value of [tolerance] is 0.1*UP(see SET ERRordef)."},
    {"SEE",
     " ***>SEEk  [maxcalls]  [devs]\n"
     " Causes a Monte Carlo minimization of the function, by choosing\n"
     " random values of the variable parameters, chosen uniformly\n"
     " over a hypercube centered at the current best value.\n"
     " The region size is by default 3, but can be changed by [devs]."},
    {"SCA",
     " ***>SCAn  [parno]  [numpts] [from]  [to]\n"
     " Scans the value of the user function by varying parameter\n"
     " number [parno], leaving all other parameters fixed at the\n"
     " current value. If [parno] is not specified, all variable\n"
     " parameters are scanned in sequence.\n"
     " The number of points [numpts] in the scan is 40 by default,\n"
     " and cannot exceed 100. The range of the scan is by default\n"
     " 2 standard deviations on each side of the current best value,\n"
     " but can be specified as from [from] to [to].\n"
     " After each scan, if a new minimum is found, the best parameter\n"
     " values are retained as start values for future scans or\n"
     " minimizations. The curve resulting from each scan is plotted\n"
     " on the output unit in order to show the approximate behaviour\n"
     " of the function."},
    {"HES",
     " ***>HESse  [maxcalls]\n"
     " Calculate, by finite differences, the Hessian or error matrix.\n"
     "  That is, it calculates the full matrix of second derivatives\n"
     " of the function with respect to the currently variable\n"
     " parameters, and inverts it, printing out the resulting error\n"
     " matrix. The optional argument [maxcalls] specifies the\n"
     " (approximate) maximum number of function calls after which\n"
     " the calculation will be stopped."},
    {"IMP",
     " ***>IMProve  [maxcalls]\n"
     " If a previous minimization has converged, and the current\n"
     " values of the parameters therefore correspond to a local\n"
     " minimum of the function, this command requests a search for\n"
     " additional distinct local minima.\n"
     " The optional argument [maxcalls] specifies the (approximate)\n"
     " maximum number of function calls after which the calculation\n"
     " will be stopped."},
    {"CON",
     " ***>CONtour  [par1]  [par2]  [devs]  [ngrid]\n"
     " Instructs Minuit to trace contour lines of the user function\n"
     " with respect to the two parameters whose external numbers\n"
     " are [par1] and [par2].\n"
     " Other variable parameters of the function, if any, will have\n"
     " their values fixed at the current values during the contour\n"
     " tracing. The optional parameter [devs] (default value 2.)\n"
     " gives the number of standard deviations in each parameter\n"
     " which should lie entirely within the plotting area.\n"
     " Optional parameter [ngrid] (default value 25 unless page\n"
     " size is too small) determines the resolution of the plot,\n"
     " i.e. the number of rows and columns of the grid at which the\n"
     " function will be evaluated."},
    {"MNC",
     " ***>MNContour  [par1] [par2] [npts]\n"
     " Calculates one function contour of FCN with respect to\n"
     " parameters par1 and par2, with FCN minimized always with\n"
     " respect to all other NPAR-2 variable parameters (if any).\n"
     " Minuit will try to find npts points on the contour (default 20)\n"
     " If only two parameters are variable at the time, it is not\n"
     " necessary to specify their numbers. To calculate more than\n"
     " one contour, it is necessary to SET ERRordef to the appropriate\n"
     " value and issue the MNContour command for each contour."},
    {"FIX",
     " ***>FIX} <parno> [parno] ... [parno]\n"
     " Causes parameter(s) <parno> to be removed from the list of\n"
     " variable parameters, and their value(s) will remain constant\n"
     " during subsequent minimizations, etc., until another command\n"
     " changes their value(s) or status."},
    {"REL",
     " ***>RELease  <parno> [parno] ... [parno]\n"
     " If <parno> is the number of a previously variable parameter\n"
     " which has been fixed by a command: FIX <parno>, then that\n"
     " parameter will return to variable status.  Otherwise a warning\n"
     " message is printed and the command is ignored.\n"
     " Note that this command operates only on parameters which were\n"
     " at one time variable and have been FIXed. It cannot make\n"
     " constant parameters variable; that must be done by redefining\n"
     " the parameter with a PARameters command."},
    {"RES",
     " ***>REStore  [code]\n"
     " If no [code] is specified, this command restores all previously\n"
     " FIXed parameters to variable status. If [code]=1, then only\n"
     " the last parameter FIXed is restored to variable status.\n"
     " If code is neither zero nor one, the command is ignored."},
    {"CAL",
     " ***>CALl fcn  [iflag]\n"
     " Instructs Minuit to call the user function once, with IFLAG\n"
     " equal to [iflag]. IFLAG 3 counts as the final call; an IFLAG\n"
     " above 5 also makes Minuit forget its current minimum."},
    {"CLE",
     " ***>CLEar\n"
     " Resets all parameter names and values to undefined.\n"
     " Must normally be followed by a PARameters command or\n"
     " equivalent, in order to define parameter values."},
    {"SAV",
     " ***>SAVe\n"
     " Causes the current parameter values to be saved on a file in\n"
     " such a format that they can be read in again as Minuit\n"
     " parameter definitions. If the covariance matrix exists, it is\n"
     " also output in such a format. The unit number is by default 7,\n"
     " or that specified by the user in his call to MINTIO or\n"
     " MNINIT. The user is responsible for opening the file previous\n"
     " to issuing the [SAVe] command (except where this can be done\n"
     " interactively)."},
    {"STA",
     " ***>STAndard\n"
     " Causes Minuit to execute the Fortran instruction CALL STAND\n"
     " where STAND is a subroutine supplied by the user."},
    {"TOP",
     " ***>TOPofpage\n"
     " Causes Minuit to write the character specified in a\n"
     " SET PAGethrow command (default = 1) to column 1 of the output\n"
     " file, which may or may not position your output medium to\n"
     " the top of a page depending on the device and system."},
    {"JUM",
     " ***>JUMp  [step]\n"
     " Causes the parameters to jump randomly by [step] (default 2)\n"
     " standard deviations from the current minimum, and the\n"
     " function to be evaluated there."},
    {"END",
     " ***>END\n"
     " Signals the end of a data block (i.e., the end of a fit),\n"
     " and implies that execution should continue, because another\n"
     " Data Block follows. A Data Block is a set of Minuit data\n"
     " consisting of\n"
     "     (1) A Title,\n"
     "     (2) One or more Parameter Definitions,\n"
     "     (3) A blank line, and\n"
     "     (4) A set of Minuit Commands.\n"
     " The END command is used when more than one Data Block is to\n"
     " be used with the same FCN function. It first causes Minuit\n"
     " to issue a CALL FCN with IFLAG=3, in order to allow FCN to\n"
     " perform any calculations associated with the final fitted\n"
     " parameter values, unless a CALL FCN 3 command has already\n"
     " been executed at the current FCN value."},
    {"EXI",
     " ***>EXIT\n"
     " Signals the end of execution.\n"
     " The EXIT command first causes Minuit to issue a CALL FCN\n"
     " with IFLAG=3, to allow FCN to perform any calculations\n"
     " associated with the final fitted parameter values, unless a\n"
     " CALL FCN 3 command has already been executed at the current\n"
     " FCN value."},
    {"RET",
     " ***>RETurn\n"
     " Signals the end of a data block, and instructs Minuit to return\n"
     " to the program which called it. The RETurn command first\n"
     " causes Minuit to CALL FCN with IFLAG=3, in order to allow FCN\n"
     " to perform any calculations associated with the final fitted\n"
     " parameter values, unless a CALL FCN 3 command has already been\n"
     " executed at the current FCN value."},
    {"STO",
     " ***>STOP\n"
     " Same as EXIT."},
    {"SET",
     " ***>SET <option_name>\n"
     "  SET BATch\n  SET EPSmachine <accuracy>\n  SET ERRordef <up>\n"
     "  SET GRAdient  [force]\n  SET INPut  [unitno]  [filename]\n"
     "  SET INTeractive\n  SET LIMits  [parno]  [lolim]  [uplim]\n"
     "  SET LINes  [nlines]\n  SET NOGradient\n  SET NOWarnings\n"
     "  SET OUTputfile  <unitno>\n  SET PAGethrow  <integer>\n"
     "  SET PARameter  <parno>  <value>\n  SET PRIntout  <level>\n"
     "  SET RANdomgenerator  <seed>\n  SET STRategy  <level>\n  SET TITle\n"
     "  SET WARnings\n  SET WIDthpage  <width>"},
    {"SHO",
     " ***>SHOw  <option_name>\n"
     "  All SET XXXX commands have a corresponding SHOw XXXX command.\n"
     "  In addition, the SHOw commands listed starting here have no\n"
     "  corresponding SET command for obvious reasons.\n"
     "  SHOw CORrelations\n  SHOw COVariance\n  SHOw EIGenvalues\n"
     "  SHOw FCNvalue\n  SHOw MINos\n  SHOw PARameters\n  SHOw VERsion"},
    {"HEL",
     " ***>HELP  [command]\n"
     " Without an argument, lists the commands; with one, describes it."},
};

// Prints the command list for an empty topic or one starting with "*", otherwise the text for the
// topic. The topic must be in capitals, as execute passes it.
void help(State& s, const std::string& topic) {
  if (topic.empty() || topic[0] == '*') {
    out(s, "   ==>List of MINUIT Interactive commands:");
    out(s, " CLEar     Reset all parameter names and values undefined");
    out(s, " CONtour   Make contour map of the user function");
    out(s, " EXIT      Exit from Interactive Minuit");
    out(s, " FIX       Cause parameter(s) to remain constant");
    out(s, " HESse     Calculate the Hessian or error matrix.");
    out(s, " IMPROVE   Search for a new minimum around current minimum");
    out(s, " MIGrad    Minimize by the method of Migrad");
    out(s, " MINImize  MIGRAD + SIMPLEX method if Migrad fails");
    out(s, " MINOs     Exact (non-linear) parameter error analysis");
    out(s, " MNContour Calculate one MINOS function contour");
    out(s, " PARameter Define or redefine new parameters and values");
    out(s, " RELease   Make previously FIXed parameters variable again");
    out(s, " REStore   Release last parameter fixed");
    out(s, " SAVe      Save current parameter values on a file");
    out(s, " SCAn      Scan the user function by varying parameters");
    out(s, " SEEk      Minimize by the method of Monte Carlo");
    out(s, " SET       Set various MINUIT constants or conditions");
    out(s, " SHOw      Show values of current constants or conditions");
    out(s, " SIMplex   Minimize by the method of Simplex");
    out(s, "");
    return;
  }
  // "MINOS" also begins with "MIN" and would stop at the MINIMIZE row, so four matching letters
  // switch to an exact search for the "MINO" key.
  const bool minos = topic.compare(0, 4, "MINO") == 0;
  for (const HelpEntry& e : kHelp) {
    // A topic shorter than three letters equals no key and ends in the message for unknown
    // commands.
    if (minos ? std::strcmp(e.name, "MINO") == 0 : topic.compare(0, 3, e.name) == 0) {
      std::string text = e.text;
      size_t start = 0;
      // Sends one line at a time, because out() is given single lines throughout. The last line
      // has no newline after it: it is printed up to the end of the text, and then the loop stops.
      while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        out(s, text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
      return;
    }
  }
  out(s, " Unknown MINUIT command. Type HELP for list of commands.");
}

}  // namespace

}  // namespace mn
