// What the run-file class's sources share: file access and the small text and range helpers.
#ifndef MUSR_RUNFILE_MUSR_TD_PSI_BIN_INTERNAL_H
#define MUSR_RUNFILE_MUSR_TD_PSI_BIN_INTERNAL_H

#include <cstdio>
#include <memory>
#include <string>

#include "getdata_common.h"

namespace runfile {

// Copies at most n characters, stopping at a NUL, and terminates the copy.
inline void copy_text(char* dst, const void* src, int n) {
  const char* s = static_cast<const char*>(src);
  int i = 0;
  for (; i < n && s[i] != '\0'; ++i) dst[i] = s[i];
  dst[i] = '\0';
}

// The run file, open for binary reading, closed when the handle goes.
struct RunFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using RunFile = std::unique_ptr<FILE, RunFileCloser>;

// Opens the run file for binary reading; a FIFO (whose open would block) or a device (whose read
// may never end) is left unopened, as after a failed open. Its reads go through read_exact.
inline RunFile open_run_stream(const char* fileName) {
  return RunFile(is_special_file(fileName) ? nullptr : std::fopen(fileName, "rb"));
}

// Size of the open file, or -1; the file is left at its start. Knowing it lets a reader refuse a
// count that the file cannot hold before it allocates room for it.
inline long long stream_size(FILE* file) {
  const long long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::rewind(file);
  return size;
}

inline std::string str(long long v) { return std::to_string(v); }

inline bool in_range(int i, int n) { return i >= 0 && i < n; }

// The MDU reader's layout of one format identifier ("M3", "T4", "T5"), or null for any other.
struct MduFormat;
const MduFormat* find_mdu_format(const char* id);

}  // namespace runfile

#endif
