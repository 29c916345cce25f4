// The build-kit text every module reports to the host that loads it.
#include "mex.h"

extern "C" const char* mexVersion(void) { return "MATLAB R14 native"; }
