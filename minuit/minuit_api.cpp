// The Fortran-callable entry points: argument conversion around the engine's functions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "minuit.h"
#include "mnengine.h"

namespace mn {

// Turns Fortran-style calls, with arguments by pointer and text lengths at the end, into calls on
// one engine state. That state is a function-local static, built on first use and shared by the
// entry points below, so parameters set through mnparm_ are what mnexcm_ works on and what
// mnerrs_, mnpout_ and mnstat_ report. The process therefore holds one fit at a time. The query
// functions fill their outputs with neutral values first and overwrite them when the parameter
// allows it.
State& engine() {
  static State state;
  return state;
}

namespace {

std::string fortran_text(const char* text, size_t len) {
  // A null pointer becomes an empty string, so len is not used in that case. Trailing blanks of a
  // Fortran text are kept.
  if (text == nullptr) return std::string();
  // A C caller may pass a length that runs past its NUL.
  const void* nul = std::memchr(text, '\0', len);
  if (nul != nullptr) len = static_cast<size_t>(static_cast<const char*>(nul) - text);
  return std::string(text, len);
}

// The external number NUM (1-based) or internal -NUM as a 0-based external index, or -1.
int external_of(const State& s, int num) {
  // With ext = {0, 2}, num -2 gives i = 1 and so external index 2, while -3 is past npar and gives
  // -1.
  if (num < 0) {
    const int i = -num - 1;
    return i < s.npar() ? s.ext[i] : -1;
  }
  if (num < 1 || num > s.nu) return -1;
  return num - 1;
}

}  // namespace

}  // namespace mn

using mn::engine;

extern "C" void mninit_(int* ird, int* iwr, int* isav) {
  mn::State& s = engine();
  const bool interactive = intrac_() != 0;
  mn::initialise(s, ird ? *ird : 5, iwr ? *iwr : 6, isav ? *isav : 7, interactive);
  mn::print_banner(s);
}

extern "C" void mnseti_(const char* ctitle, size_t ctitle_len) {
  engine().title = mn::fortran_text(ctitle, ctitle_len).substr(0, 50);
}

extern "C" void mnparm_(int* num, const char* chnam, double* stval, double* step, double* bnd1,
                        double* bnd2, int* ierflg, size_t chnam_len) {
  mn::State& s = engine();
  // Callers number parameters from 1, the engine from 0.
  const int r = mn::define_parameter(s, *num - 1, mn::fortran_text(chnam, chnam_len), *stval, *step,
                                     *bnd1, *bnd2);
  if (ierflg != nullptr) *ierflg = r;
}

extern "C" void mnexcm_(minuit_fcn fcn, const char* chcom, double* arglis, int* narg, int* ierflg,
                        minuit_futil futil, size_t chcom_len) {
  mn::State& s = engine();
  // A missing count or array, or a negative count, means no arguments. The count is also capped at
  // kMaxArgs below.
  const int n = narg != nullptr && arglis != nullptr ? std::max(*narg, 0) : 0;
  const int r = mn::execute(s, mn::Fcn{fcn, futil}, mn::fortran_text(chcom, chcom_len),
                            n > 0 ? arglis : nullptr, std::min(n, mn::kMaxArgs));
  if (ierflg != nullptr) *ierflg = r;
}

extern "C" void mnintr_(minuit_fcn fcn, minuit_futil futil) {
  mn::command_loop(engine(), mn::Fcn{fcn, futil});
}

extern "C" void mnerrs_(int* num, double* eplus, double* eminus, double* eparab, double* globcc) {
  const mn::State& s = engine();
  *eplus = *eminus = *eparab = *globcc = 0.0;
  const int k = mn::external_of(s, *num);
  if (k < 0) return;
  const mn::Parameter& p = s.par[k];
  const int i = p.internal;
  // A parameter that is not variable has no internal index, hence no errors: the zeros set above
  // stand.
  if (i < 0) return;
  *eplus = p.eplus == mn::kUndefined ? 0.0 : p.eplus;
  *eminus = p.eminus == mn::kUndefined ? 0.0 : p.eminus;
  *eparab = s.werr[i];
  if (s.cov_status > mn::kNoCov) *globcc = s.globcc[i];
}

extern "C" void mnemat_(double* emat, int* ndim) {
  if (emat == nullptr || ndim == nullptr || *ndim <= 0) return;
  mn::lay_out_covariance(engine());
  mn::external_covariance(engine(), emat, *ndim, true);
}

extern "C" void mnpout_(int* num, char* chnam, double* val, double* err, double* bnd1, double* bnd2,
                        int* ivarbl, size_t chnam_len) {
  const mn::State& s = engine();
  *val = *err = *bnd1 = *bnd2 = 0.0;
  *ivarbl = -1;
  const int k = mn::external_of(s, *num);
  const std::string name =
      k >= 0 && s.par[k].kind != mn::kUndefinedPar ? s.par[k].name : "undefined ";
  // Fortran text has no NUL, so the whole field is written: a short name is blank-filled, a long
  // one cut.
  if (chnam != nullptr)
    for (size_t c = 0; c < chnam_len; ++c) chnam[c] = c < name.size() ? name[c] : ' ';
  if (k < 0 || s.par[k].kind == mn::kUndefinedPar) return;
  const mn::Parameter& p = s.par[k];
  *val = s.u[k];
  *ivarbl = p.internal >= 0 ? p.internal + 1 : 0;
  if (p.internal >= 0) *err = s.werr[p.internal];
  if (p.kind == mn::kLimited) {
    *bnd1 = p.lower;
    *bnd2 = p.upper;
  }
}

extern "C" void mnstat_(double* fmin, double* fedm, double* errdef, int* npari, int* nparx,
                        int* istat) {
  const mn::State& s = engine();
  *fmin = s.amin;
  *fedm = s.edm;
  *errdef = s.up;
  *npari = s.npar();
  *nparx = s.nu;
  *istat = s.cov_status;
}
