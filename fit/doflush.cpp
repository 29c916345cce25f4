// Flushing the stream of one MINUIT unit, so that the save file is complete after each call.
#include "fitgate.h"
#include "mnio.h"

int doflush(int unit) { return mnio_flush_unit(unit); }
