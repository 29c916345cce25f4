// nexgrab: the loader gateway with the NeXus reader behind it, run in the reader program.
#include "loader.h"
#include "nexus_isolated.h"

extern const char interf_name[] = "nexgrab";
extern const getdata_fn getdata_function = getnexusdata_isolated;
