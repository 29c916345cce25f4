// Records passed between the loader gateway and a format reader, and the reader contract.
#ifndef MUSR_LOADERS_LOADER_H
#define MUSR_LOADERS_LOADER_H

#include <cstdint>

struct HistoInfo {
  double bin_width;      // handed back unchanged as t; unit chosen by the reader
  int32_t histo_count;   // columns of histos
  int32_t histo_length;  // bins per histogram: rows of histos
  int32_t aux_count;     // reader-defined; the gateway ignores it
  int32_t spare1;        // zeroed by the gateway, read by nobody
  int32_t spare2;
};

// Six rows of 81 characters; each reader NUL-terminates a row at its fixed column.
enum { HEAD_ROW_LEN = 81 };
struct HeadBlock {
  char summary_line[HEAD_ROW_LEN];  // NUL at 40
  char comment_line[HEAD_ROW_LEN];  // NUL at 62
  char start_date[HEAD_ROW_LEN];    // NUL at 9
  char start_time[HEAD_ROW_LEN];    // NUL at 8
  char stop_date[HEAD_ROW_LEN];     // NUL at 9
  char stop_time[HEAD_ROW_LEN];     // NUL at 8
};

// A reader: 0 on success (file closed, head and info filled, *data owns a malloc'ed count buffer),
// 1 when the file cannot be found or opened, -1 on any other failure (reason printed, buffer
// freed).
typedef int (*getdata_fn)(const char* path, char* head, HistoInfo* info, int32_t** data);

// Supplied by the module's definition source.
extern const char interf_name[];
extern const getdata_fn getdata_function;

#endif
