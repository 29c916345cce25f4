/* Stand-in for MATLAB's MX API header, written for this project's build check (not MATLAB's
   own): the calls the modules make, with the names mapped to versioned entry points as MATLAB's
   headers do for the MX calls, so that every object of a module compiled against these headers,
   and none compiled against Octave's, shows it in its undefined symbols. */
#ifndef MUSR_MATLAB_STANDIN_MATRIX_H
#define MUSR_MATLAB_STANDIN_MATRIX_H

#include <stdbool.h>
#include <stddef.h>

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;
typedef enum {
  mxUNKNOWN_CLASS,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS
} mxClassID;

#define mxIsChar mxIsChar_730
#define mxIsDouble mxIsDouble_730
#define mxIsComplex mxIsComplex_730
#define mxIsSparse mxIsSparse_730
#define mxGetM mxGetM_730
#define mxGetN mxGetN_730
#define mxGetPr mxGetPr_730
#define mxGetJc mxGetJc_730
#define mxGetString mxGetString_730
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_730
#define mxCreateUninitNumericMatrix mxCreateUninitNumericMatrix_730
#define mxCreateDoubleScalar mxCreateDoubleScalar_730
#define mxCreateCellMatrix mxCreateCellMatrix_730
#define mxSetCell mxSetCell_730
#define mxCreateString mxCreateString_730
#define mxCreateStructArray mxCreateStructArray_730
#define mxSetFieldByNumber mxSetFieldByNumber_730
#define mxDestroyArray mxDestroyArray_730
#define mxCalloc mxCalloc_730
#define mxFree mxFree_730

#ifdef __cplusplus
extern "C" {
#endif
bool mxIsChar(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);
size_t mxGetM(const mxArray* a);
size_t mxGetN(const mxArray* a);
double* mxGetPr(const mxArray* a);
mwIndex* mxGetJc(const mxArray* a);
int mxGetString(const mxArray* a, char* buf, mwSize len);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray* mxCreateUninitNumericMatrix(size_t m, size_t n, mxClassID class_id,
                                     mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray* cell, mwIndex i, mxArray* value);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields, const char** names);
void mxSetFieldByNumber(mxArray* s, mwIndex i, int field, mxArray* value);
void mxDestroyArray(mxArray* a);
void* mxCalloc(size_t n, size_t size);
void mxFree(void* p);
#ifdef __cplusplus
}
#endif

#endif
