// Flushing the stream of one MINUIT unit, so that the save file is complete after each call.
#include <cstdio>

#include "fitgate.h"
#include "mnio.h"

int doflush(int unit) {
  FILE* stream = mnio_unit_stream(unit);
  return stream != nullptr ? std::fflush(stream) : 0;
}
