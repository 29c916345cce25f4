// bingrab: the loader gateway with the PSI binary reader behind it.
#include "getpsibindata.h"
#include "loader.h"

extern const char interf_name[] = "bingrab";
extern const getdata_fn getdata_function = getpsibindata;
