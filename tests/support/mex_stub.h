// Stand-in for the few MEX calls that reader code makes outside Octave: in the C++ tests and in
// nexgrab's reader program, which hands what was printed to nexgrab.
#ifndef MUSR_TESTS_SUPPORT_MEX_STUB_H
#define MUSR_TESTS_SUPPORT_MEX_STUB_H

#include <string>

// Everything passed to mexPrintf since the last call of this function, which clears it.
std::string take_mex_output();

#endif
