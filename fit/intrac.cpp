// MINUIT's question whether it runs interactively, answered from the mode of the running call.
#include "fitgate.h"
#include "minuit.h"

int INTR_valore = 0;

extern "C" int intrac_(void) { return INTR_valore; }
