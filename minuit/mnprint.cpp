// MINUIT's printout: banner, parameter definitions, status block, parameter table, matrices.
#include <algorithm>
#include <cmath>

#include "fformat.h"
#include "mnengine.h"
#include "mnio_internal.h"

namespace mn {

namespace {

// Lays out the state of a fit as fixed-width text and passes it line by line through out() to the
// unit in isyswr. print_status() draws one table whose last two columns depend on a code, while
// print_matrix() and print_eigenvalues() scale the covariance to correlations first. The latter
// two stop with a message if cov_status is below kApproximate. Sentinels such as kUndefined and
// kBigEdm are turned into words, so they do not appear as numbers.
const char* const kCovMessages[4] = {"NO ERROR MATRIX       ", "ERR MATRIX APPROXIMATE",
                                     "ERR MATRIX NOT POS-DEF", "ERROR MATRIX ACCURATE "};

// The clamp keeps a status outside 0 to 3 from indexing past the table.
const char* cov_message(int status) { return kCovMessages[std::clamp(status, 0, 3)]; }

// Names are shifted right by half their common trailing blank space, to centre the column.
int name_indent(const State& s) {
  int ntrail = 10;
  for (int k = 0; k < s.nu; ++k) {
    if (s.par[k].kind == kUndefinedPar) continue;
    const std::string& n = s.par[k].name;
    const size_t last = n.find_last_not_of(' ');
    // A longest name of six characters leaves 4 trailing blanks and gives an indent of 4 / 2 + 1 =
    // 3. An entirely blank name counts as 9.
    const int lbl = last == std::string::npos ? 9 : 9 - static_cast<int>(last);
    ntrail = std::min(ntrail, lbl);
  }
  return ntrail / 2 + 1;
}

}  // namespace

void out(const State& s, const std::string& line) { write_line(s.isyswr, line); }

// The texts are ten characters wide, the width of the status field in print_status(). kNotStarted
// leaves the switch and shares the fallback text.
const char* status_text(Termination why) {
  switch (why) {
    case Termination::kConverged:
      return "CONVERGED ";
    case Termination::kCallLimit:
      return "CALL LIMIT";
    case Termination::kFailed:
      return "FAILED    ";
    case Termination::kNotPosDef:
      return "NOT POSDEF";
    case Termination::kNotStarted:
      break;
  }
  return "UNCHANGED ";
}

// Kind 'W' is governed by the warnings switch, other kinds by the debug switch; when its switch is
// off, the message is dropped.
void warn(const State& s, char kind, const std::string& routine, const std::string& message) {
  if (kind == 'W') {
    if (!s.warnings) return;
    out(s, " MINUIT WARNING IN " + routine);
  } else {
    if (!s.debug) return;
    out(s, " MINUIT DEBUG FOR  " + routine);
  }
  out(s, " ============== " + message);
}

void print_banner(const State& s) {
  out(s, "  MINUIT RELEASE " + std::string(kVersion) + " INITIALIZED.   DIMENSIONS " +
             fi(3, kMaxExt) + "/" + fi(3, kMaxInt) + "  EPSMAC=" + fe(10, 2, s.epsmac));
}

// code 0: status only; 1 values, errors, limits; 2 internal steps and values; 3 steps and first
// derivatives; 4 MINOS errors; 5 chosen from the covariance status.
void print_status(State& s, int code) {
  // nu is one past the highest number defined, not a count, so the loops up to it have to skip
  // undefined gaps.
  if (s.nu == 0) {
    out(s, " THERE ARE CURRENTLY NO PARAMETERS DEFINED");
    return;
  }
  int ikode = code;
  // Status 0 selects table 1, status 1 table 2, and higher ones table 3.
  if (code == 5) ikode = std::min(s.cov_status + 1, 3);
  if (ikode == 4 && s.title != ")UNDEFINED") {
    out(s, "");
    out(s, " MINUIT TASK: " + s.title);
  }
  // The words for unknown values are as wide as the numbers they replace, 15 and 10 characters, so
  // the line keeps its columns.
  const std::string cheval = s.amin == kUndefined ? " unknown       " : fg(15, 7, s.amin);
  const std::string chedm = s.edm == kBigEdm ? " unknown  " : fe(10, 2, s.edm);
  out(s, "");
  out(s, " FCN=" + cheval + " FROM " + pad_right(s.from, 8) +
             "  STATUS=" + pad_right(s.status, 10) + fi(6, s.nfcn - s.nfcnfr) + " CALLS" +
             fi(9, s.nfcn) + " TOTAL");
  const int m = s.cov_status;
  // A percentage is printed only when it says something: not without a matrix, not after one was
  // forced positive-definite, and not when dcovar is exactly 0.
  if (m == kNoCov || m == kForcedPosDef || s.dcovar == 0) {
    out(s, std::string(21, ' ') + "EDM=" + chedm + "    STRATEGY=" + fi(2, s.istrat) +
               std::string(6, ' ') + cov_message(m));
  } else {
    // Capped at 100 per cent: a dcovar of 1.7 prints as 100.0, one of 0.05 as 5.0.
    const double dc = std::min(s.dcovar, 1.0) * 100.0;
    out(s, std::string(21, ' ') + "EDM=" + chedm + "  STRATEGY=" + fi(1, s.istrat) +
               "  ERROR MATRIX UNCERTAINTY=" + ff(5, 1, dc) + "%");
  }
  if (ikode == 0) return;
  std::string hu[3] = {"              ", "", ""}, hl[3] = {"      ERROR   ", "", ""};
  switch (ikode) {
    case 1:
      hu[1] = "      PHYSICAL", hu[2] = " LIMITS       ";
      hl[1] = "    NEGATIVE  ", hl[2] = "    POSITIVE  ";
      break;
    case 2:
      hu[1] = "    INTERNAL  ", hu[2] = "    INTERNAL  ";
      hl[1] = "    STEP SIZE ", hl[2] = "      VALUE   ";
      break;
    case 3:
      hu[1] = "       STEP   ", hu[2] = "      FIRST   ";
      hl[1] = "       SIZE   ", hl[2] = "   DERIVATIVE ";
      break;
    default:
      hu[0] = "    PARABOLIC ", hu[1] = "        MINOS ", hu[2] = "ERRORS        ";
      hl[1] = "   NEGATIVE   ", hl[2] = "   POSITIVE   ";
      break;
  }
  if (ikode != 4) {
    // The order matters, as a status below kApproximate passes both tests and must end as CURRENT
    // GUESS. The MINOS table keeps its own heading.
    if (s.cov_status < kAccurate) hu[0] = "  APPROXIMATE ";
    if (s.cov_status < kApproximate) hu[0] = " CURRENT GUESS";
  }
  out(s, "");
  out(s, "  EXT PARAMETER " + std::string(13, ' ') + hu[0] + hu[1] + hu[2]);
  out(s, "  NO.   NAME    " + std::string("    VALUE    ") + hl[0] + hl[1] + hl[2]);
  const std::string indent(static_cast<size_t>(name_indent(s)), ' ');
  for (int k = 0; k < s.nu; ++k) {
    const Parameter& p = s.par[k];
    if (p.kind == kUndefinedPar) continue;
    // The name field is eleven wide. For ten-character names the cut removes only blanks, because
    // the indent exceeds half the common trailing space by just one.
    const std::string head = fi(4, k + 1L) + " " + (indent + p.name).substr(0, 11);
    const int l = p.internal;
    // Without an internal number there is no entry in werr, dirin, x or grd to read, so this row
    // is finished here from u and the limits alone.
    if (l < 0) {
      const std::string what = p.kind > 0 ? "     fixed    " : "   constant   ";
      std::string line = head + fg(14, 5, s.u[k]) + what;
      if (p.kind == kLimited && ikode == 1) line += fg(14, 5, p.lower) + fg(14, 5, p.upper);
      out(s, line);
      continue;
    }
    const double x1 = s.werr[l];
    std::string c2, c3;
    switch (ikode) {
      case 1:
        // An unlimited parameter leaves the limit columns empty and needs no check for being at a
        // limit.
        if (p.kind != kLimited) {
          out(s, head + fg(14, 5, s.u[k]) + fg(14, 5, x1));
          continue;
        }
        c2 = fg(14, 5, p.lower), c3 = fg(14, 5, p.upper);
        break;
      case 2:
        c2 = fg(14, 5, s.dirin[l]), c3 = fg(14, 5, s.x[l]);
        break;
      case 3:
        c2 = fg(14, 5, s.dirin[l]), c3 = fg(14, 5, s.grd[l]);
        // Where the cosine vanishes the external value hardly responds to the internal one, so the
        // derivative there tells nothing and is replaced by the mark.
        if (p.kind == kLimited && std::fabs(std::cos(s.x[l])) < 0.001) c3 = "** at limit **";
        break;
      default:
        // Zero, as set by reset(), means no MINOS error was found and prints blank; kUndefined
        // means the search ran into a limit.
        c2 = p.eminus == 0            ? std::string(14, ' ')
             : p.eminus == kUndefined ? "   at limit   "
                                      : fg(14, 5, p.eminus);
        c3 = p.eplus == 0            ? std::string(14, ' ')
             : p.eplus == kUndefined ? "   at limit   "
                                     : fg(14, 5, p.eplus);
        break;
    }
    out(s, head + fg(14, 5, s.u[k]) + fg(14, 5, x1) + c2 + c3);
    // Table 3 is left out because it has already marked the derivative column.
    if (p.kind == kLimited && ikode != 3 && std::fabs(std::cos(s.x[l])) < 0.001)
      out(s, std::string(33, ' ') + "WARNING -   - ABOVE PARAMETER IS AT LIMIT.");
  }
  if (s.up != 1.0) out(s, std::string(31, ' ') + "ERR DEF=" + fg(10, 3, s.up));
}

// code 1: external error matrix and correlations; 0: correlations only.
void print_matrix(State& s, int code) {
  const int cov = s.cov_status;
  if (cov < kApproximate) {
    out(s, std::string(" ") + cov_message(cov));
    return;
  }
  const int n = s.npar();
  if (n == 0) {
    out(s, " MNMATU: NPAR=0");
    return;
  }
  if (code == 1) {
    const int saved = s.print_level;
    // Raised for the call below and put back afterwards; a return in between would leave the level
    // changed.
    s.print_level = 2;
    std::vector<double> e(static_cast<size_t>(kMaxInt) * kMaxInt);
    external_covariance(s, e.data(), kMaxInt, true);
    s.print_level = saved;
    if (cov < kAccurate) out(s, std::string(" ") + cov_message(cov));
  }
  // A single parameter has no correlations to show.
  if (n <= 1) return;
  update_errors(s);
  // The fixed part of a row takes 6 + 3 + 2 + 7 + 1 = 19 characters and a coefficient 6. A page
  // width of 80 gives 10 per line, 120 gives 16. The wrapping loop below needs at least one, so a
  // width of 25 or more.
  const int ncoef = std::min((s.page_width - 19) / 6, 20);
  int nparm = std::min(n, ncoef);
  out(s, "");
  out(s, " PARAMETER  CORRELATION COEFFICIENTS  ");
  std::string head = "       NO.  GLOBAL";
  for (int i = 0; i < nparm; ++i) head += fi(6, s.ext[i] + 1L);
  out(s, head);
  std::vector<double> line(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double denom = std::sqrt(std::fabs(s.V(i, i) * s.V(j, j)));
      // A zero variance would divide by zero; its row shows zeros instead, the diagonal included.
      line[j] = denom > 0 ? s.V(i, j) / denom : 0.0;
    }
    nparm = std::min(n, ncoef);
    std::string row =
        std::string(6, ' ') + fi(3, s.ext[i] + 1L) + "  " + ff(7, 5, s.globcc[i]) + " ";
    for (int j = 0; j < nparm; ++j) row += ff(6, 3, line[j]);
    out(s, row);
    // Wraps only until the diagonal is reached; what is left out appears in a later row by
    // symmetry. With 10 per line and n = 25, row 22 continues with columns 11 to 20 and then 21 to
    // 25, while row 5 stops after its first ten.
    while (i + 1 > nparm) {
      const int sofar = nparm;
      nparm = std::min(n, sofar + ncoef);
      std::string more(19, ' ');
      for (int j = sofar; j < nparm; ++j) more += ff(6, 3, line[j]);
      out(s, more);
    }
  }
  if (cov < kAccurate) out(s, std::string(" ") + cov_message(cov));
}

// Uses correlations rather than covariances, so the units of the parameters do not matter. With
// positive variances the eigenvalues add up to n: a correlation of 0.6 between two parameters
// gives 0.4 and 1.6. One near zero reveals an almost degenerate combination.
void print_eigenvalues(State& s) {
  const int n = s.npar();
  if (s.cov_status < kApproximate || n == 0) {
    out(s, " NO ERROR MATRIX");
    return;
  }
  std::vector<double> p(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double d = std::sqrt(std::fabs(s.V(i, i) * s.V(j, j)));
      p[static_cast<size_t>(i) * n + j] = d > 0 ? s.V(i, j) / d : 0.0;
    }
  const std::vector<double> ev = symmetric_eigenvalues(p, n);
  out(s, " EIGENVALUES OF CORRELATION MATRIX");
  for (int i = 0; i < n; i += 6) {
    std::string line = "       ";
    for (int j = i; j < std::min(n, i + 6); ++j) line += fe(12, 4, ev[j]);
    out(s, line);
  }
}

}  // namespace mn
