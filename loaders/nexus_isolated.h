// nexgrab's reader as the gateway calls it: the NeXus reader run outside the host's process, in the
// reader program beside the module, so that nothing libNeXus and the HDF libraries do with a
// damaged file (crash, heap corruption, endless loop) reaches the host.
#ifndef MUSR_LOADERS_NEXUS_ISOLATED_H
#define MUSR_LOADERS_NEXUS_ISOLATED_H

#include <cstdint>

#include "loader.h"

// The reader contract of loader.h, with the reader's outcome, printed lines and layout memory
// exactly as getnexusdata gives them. A read that crashes, takes longer than the time limit or
// answers unsoundly is refused with a reason line and "Invalid nexus file %s\n" (result -1).
int getnexusdata_isolated(const char* filename, char* head, HistoInfo* info, CountStore* store);

#endif
