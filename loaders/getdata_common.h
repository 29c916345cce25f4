// Text and file helpers shared by the loader readers.
#ifndef MUSR_LOADERS_GETDATA_COMMON_H
#define MUSR_LOADERS_GETDATA_COMMON_H

#include <cstddef>
#include <cstdio>

// Length of the decimal number at the start of text within a window of n characters, trailing
// zeros after the decimal point not counted.
int NumFieldLen(const char* text, int n);

// Skips at most 7 leading blanks, stores NumFieldLen of what follows (window n) in *length and
// returns the position after the blanks.
const char* firstdigit(const char* text, int* length, int n);

// Sets buffer[from .. to-1] to blanks when to > from; writes no terminator.
void blankchar(char* buffer, int from, int to);

// True when path names a FIFO, a socket or a device: opening one may block, and reading it may
// never end. False for anything else, also when stat fails (the open then reports that).
bool is_special_file(const char* path);

// Reads exactly n bytes of the file into out: the one read of every run-file reader. False when
// fewer come (the end of the file or an error); what came is then in out.
bool read_exact(FILE* file, void* out, size_t n);

// File size in bytes as stat reports it, or -1 when stat fails or the size does not fit an int.
int diskusage(const char* path);

#endif
