// nexgrab: the loader gateway with the NeXus reader behind it.
#include "getnexusdata.h"
#include "loader.h"

extern const char interf_name[] = "nexgrab";
extern const getdata_fn getdata_function = getnexusdata;
