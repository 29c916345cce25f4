// nexgrab's reader of NeXus muon files (EMU/MUSR and RIKEN layouts) and its date conversion.
#ifndef MUSR_LOADERS_GETNEXUSDATA_H
#define MUSR_LOADERS_GETNEXUSDATA_H

#include <cstdint>

#include "loader.h"

int getnexusdata(const char* filename, char* head, HistoInfo* info, CountStore* store);

// Turns "YYYY-MM-DD hh:mm:ss" (or a 'T' between the two) into the 9-character date "DD-MON-YY"
// and the 8-character time, blank-padded, without terminators. Returns 0 when converted, 1 without
// separator, 2 when the date part is not of that shape, 3 for a bad month, 4 when the time part is
// longer than 8 characters (the date is written then, the time not).
int decode_date(const char* text, char* date, char* time);

// The layout that the next read probes first (0 EMU/MUSR, 1 RIKEN): the one whose key matched
// last. Whoever runs the reader in a process of its own carries it over from one read to the next.
int nexus_last_area();
void set_nexus_last_area(int area);

// Names of the data sets in "run" that tell the layouts apart: EMU/MUSR first, then RIKEN.
extern const char* const area_switch_key[2];

#endif
