// rawgrab: the loader gateway with the ISIS raw reader behind it.
#include "getisisdata.h"
#include "loader.h"

extern const char interf_name[] = "rawgrab";
extern const getdata_fn getdata_function = getisisdata;
