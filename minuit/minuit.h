// Fortran-callable interface of the MINUIT-compatible minimiser (release 96.03 calling convention).
#ifndef MUSR_MINUIT_MINUIT_H
#define MUSR_MINUIT_MINUIT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Every argument by pointer; each character argument's length follows at the end (gfortran style).
typedef void (*minuit_futil)(void);
typedef void (*minuit_fcn)(int* npar, double* grad, double* fval, double* xval, int* iflag,
                           minuit_futil futil);

void mninit_(int* ird, int* iwr, int* isav);
void mnseti_(const char* ctitle, size_t ctitle_len);
void mnparm_(int* num, const char* chnam, double* stval, double* step, double* bnd1, double* bnd2,
             int* ierflg, size_t chnam_len);
void mnexcm_(minuit_fcn fcn, const char* chcom, double* arglis, int* narg, int* ierflg,
             minuit_futil futil, size_t chcom_len);
void mnintr_(minuit_fcn fcn, minuit_futil futil);
void mnerrs_(int* num, double* eplus, double* eminus, double* eparab, double* globcc);
void mnemat_(double* emat, int* ndim);
void mnpout_(int* num, char* chnam, double* val, double* err, double* bnd1, double* bnd2,
             int* ivarbl, size_t chnam_len);
void mnstat_(double* fmin, double* fedm, double* errdef, int* npari, int* nparx, int* istat);

// Supplied by the program that links the engine: non-zero for interactive mode.
int intrac_(void);

#ifdef __cplusplus
}
#endif

#endif
