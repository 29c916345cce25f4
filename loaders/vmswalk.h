// The walk over the data records of a VMS variable-length-record run file, shared by the readers.
#ifndef MUSR_LOADERS_VMSWALK_H
#define MUSR_LOADERS_VMSWALK_H

#include <cstdint>
#include <cstdio>

enum VmsMode {
  VMS_RECORD_MODE,  // every record carries a trustworthy length word
  WORKAROUND_MODE,  // length words damaged: record lengths worked out from the histogram length
};

// Reads histo_count x histo_length counts from the data records following the 1024-byte header
// record into counts (which must hold that many). On success closes the file, prints the
// larger-than-expected warning and the recovery notice as due, and returns 0; on failure leaves the
// file open, sets *reason to the text the caller prints, and returns -1.
int vms_record_walk(FILE* file, const char* path, int file_size, VmsMode mode, int histo_count,
                    int histo_length, int32_t* counts, const char** reason);

#endif
