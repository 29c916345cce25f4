/* Stand-in for MATLAB's MEX API header, written for this project's build check (not MATLAB's
   own). It has mexCallMATLABWithTrap and not mexSetTrapFlag, which MATLAB has removed; every call
   but the module's own mexFunction is mapped to a versioned name (see matrix.h). */
#ifndef MUSR_MATLAB_STANDIN_MEX_H
#define MUSR_MATLAB_STANDIN_MEX_H

#include "matrix.h"

#define mexPrintf mexPrintf_730
#define mexErrMsgTxt mexErrMsgTxt_730
#define mexFunctionName mexFunctionName_730
#define mexCallMATLAB mexCallMATLAB_730
#define mexCallMATLABWithTrap mexCallMATLABWithTrap_730
#define mexGetVariablePtr mexGetVariablePtr_730
#define mexAtExit mexAtExit_730

#ifdef __cplusplus
extern "C" {
#endif
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
int mexPrintf(const char* format, ...);
void mexErrMsgTxt(const char* text);
const char* mexFunctionName(void);
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* name);
const mxArray* mexGetVariablePtr(const char* workspace, const char* name);
int mexAtExit(void (*exit_function)(void));
#ifdef __cplusplus
}
#endif

#endif
