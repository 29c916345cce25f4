// What the run-file class's sources share: file access and the small text and range helpers.
#ifndef MUSR_RUNFILE_MUSR_TD_PSI_BIN_INTERNAL_H
#define MUSR_RUNFILE_MUSR_TD_PSI_BIN_INTERNAL_H

#include <fstream>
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

// Opens the run file for binary reading; a FIFO (whose open would block) or a device (whose read
// may never end) is left unopened, and the stream failed as after a failed open.
inline void open_run_stream(std::ifstream& file, const char* fileName) {
  if (is_special_file(fileName))
    file.setstate(std::ios::failbit);
  else
    file.open(fileName, std::ios::binary);
}

inline bool read_exact(std::ifstream& file, void* dst, long long n) {
  file.read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
  return file.gcount() == n;
}

// Size of the open file, or -1; the stream is left at the start. Knowing it lets a reader refuse
// a count that the file cannot hold before it allocates room for it.
inline long long stream_size(std::ifstream& file) {
  file.seekg(0, std::ios::end);
  const long long size = static_cast<long long>(file.tellg());
  file.clear();
  file.seekg(0, std::ios::beg);
  return size;
}

inline std::string str(long long v) { return std::to_string(v); }

inline bool in_range(int i, int n) { return i >= 0 && i < n; }

// The MDU reader's layout of one format identifier ("M3", "T4", "T5"), or null for any other.
struct MduFormat;
const MduFormat* find_mdu_format(const char* id);

}  // namespace runfile

#endif
