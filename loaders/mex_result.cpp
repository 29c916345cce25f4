// Octave copies every array a module makes into a new one when it hands it back (new memory, fresh
// page faults on every load); an array that the interpreter made is handed back as it is. So under
// Octave the result comes from the interpreter's own zeros, called through builtin so that no user
// function of that name is picked up. Other hosts return a module's arrays as they are.
#include "mex_result.h"

#include <new>

#if defined(HAVE_OCTAVE)  // defined by Octave's mex.h

namespace {

// What the interpreter handed back is written through mxGetPr as rows x cols doubles: anything
// else (a user's builtin, say) is not taken.
bool is_real_matrix(const mxArray* a, size_t rows, size_t cols) {
  return a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxGetM(a) == rows &&
         mxGetN(a) == cols && (rows * cols == 0 || mxGetPr(a) != nullptr);
}

// Destroys the arguments of one host call on every exit.
struct Arguments {
  mxArray* in[3] = {nullptr, nullptr, nullptr};
  ~Arguments() {
    for (mxArray* a : in)
      if (a != nullptr) mxDestroyArray(a);
  }
  bool made() const { return in[0] != nullptr && in[1] != nullptr && in[2] != nullptr; }
};

}  // namespace

mxArray* create_result_matrix(size_t rows, size_t cols) {
  Arguments args;
  args.in[0] = mxCreateString("zeros");
  args.in[1] = mxCreateDoubleScalar(static_cast<double>(rows));
  args.in[2] = mxCreateDoubleScalar(static_cast<double>(cols));
  if (!args.made()) return nullptr;
  mxArray* out[1] = {nullptr};
  mxArray* error = nullptr;
  try {
    // An error in the call is trapped and handed back; lack of memory comes as std::bad_alloc.
    error = mexCallMATLABWithTrap(1, out, 3, args.in, "builtin");
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (error != nullptr) {
    mxDestroyArray(error);
    return nullptr;
  }
  if (!is_real_matrix(out[0], rows, cols)) {
    if (out[0] != nullptr) mxDestroyArray(out[0]);
    return nullptr;
  }
  return out[0];
}

#else

mxArray* create_result_matrix(size_t rows, size_t cols) {
  return mxCreateUninitNumericMatrix(rows, cols, mxDOUBLE_CLASS, mxREAL);
}

#endif
