// The large result matrix of a module, made so that the host hands it back without a copy.
#ifndef MUSR_LOADERS_MEX_RESULT_H
#define MUSR_LOADERS_MEX_RESULT_H

#include <cstddef>

#include "mex.h"

// A real double matrix of rows x cols for a module's result, with every element to be written by
// the caller. Null when it cannot be had (the host is out of memory or its call failed); any other
// exception of the host (an interrupt, say) passes on.
mxArray* create_result_matrix(size_t rows, size_t cols);

#endif
