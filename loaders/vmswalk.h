// Shared by the PSI and ISIS readers: opening, failure exit, VMS record walk.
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

// The opening both record-file readers share: the size from stat, then the file opened for binary
// reading. Prints the reader's message and returns 1 when the file is missing or cannot be opened
// (a FIFO, socket or device is not opened);
// otherwise sets *file and *size and returns 0.
int open_run_file(const char* path, FILE** file, int* size);

// The failure exit of a reader: closes the file (when open), prints the reason on its own line, and
// returns -1.
int reader_failure(FILE* file, const char* reason);

// Printed when the first length word is not that of a VMS record file.
void print_workaround_notice();

#endif
