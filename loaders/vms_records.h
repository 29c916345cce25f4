// The VMS record container that PSI binary and ISIS raw files share: a 1024-byte header record,
// then data records, each led by a 2-byte length word (and 2 pad bytes when the words are whole).
#ifndef MUSR_LOADERS_VMS_RECORDS_H
#define MUSR_LOADERS_VMS_RECORDS_H

#include <cstdint>
#include <cstdio>

// The first length word of a VMS record file: the 1024 header bytes and the pad word.
enum { VMS_HEADER_RECORD_LENGTH = 1026 };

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

// Printed when the first length word is not that of a VMS record file.
void print_workaround_notice();

#endif
