// mexPrintf for reader code run outside a host: what it prints is gathered, for nexgrab's reader
// program, which hands it to nexgrab, and for the C++ tests, which check it.
#ifndef MUSR_LOADERS_PRINTED_TEXT_H
#define MUSR_LOADERS_PRINTED_TEXT_H

#include <string>

// Everything passed to mexPrintf since the last call of this function, which clears it.
std::string take_mex_output();

#endif
