// rawgrab's reader of ISIS muon raw histogram files (VMS record files with a 1024-byte header).
#ifndef MUSR_LOADERS_GETISISDATA_H
#define MUSR_LOADERS_GETISISDATA_H

#include <cstdint>

#include "loader.h"

int getisisdata(const char* path, char* head, HistoInfo* info, CountStore* store);

#endif
