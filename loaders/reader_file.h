// The run file of a record-file reader (PSI binary, ISIS raw): its opening, with the readers'
// messages, and the failure exit that closes it.
#ifndef MUSR_LOADERS_READER_FILE_H
#define MUSR_LOADERS_READER_FILE_H

#include <cstdio>

// The size from stat, then the file opened for binary reading. Prints the reader's message and
// returns 1 when the file is missing or cannot be opened (a FIFO, socket or device is not opened);
// otherwise sets *file and *size and returns 0.
int open_run_file(const char* path, FILE** file, int* size);

// The failure exit of a reader: closes the file (when open), prints the reason on its own line, and
// returns -1.
int reader_failure(FILE* file, const char* reason);

#endif
