// Shared body of the loader fuzz targets: the bytes become a file that one reader reads.
#ifndef MUSR_LOADERS_TESTS_READER_FUZZ_H
#define MUSR_LOADERS_TESTS_READER_FUZZ_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader.h"
#include "printed_text.h"

// Writes the bytes to a file of this process and reads it; on success touches every count and
// header row the gateway would read, so the sanitizers see any overrun.
inline int fuzz_reader(getdata_fn reader, const char* suffix, const uint8_t* bytes, size_t size) {
  const std::string path = "reader_fuzz_" + std::to_string(getpid()) + suffix;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(bytes, 1, size, f);
  std::fclose(f);
  char head[6 * HEAD_ROW_LEN];
  HistoInfo info{};
  HeapCountStore store;
  if (reader(path.c_str(), head, &info, &store) == 0) {
    int64_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(info.histo_count) * info.histo_length; ++i)
      sum += store.counts()[i];
    for (int row = 0; row < 6; ++row)
      sum += static_cast<int64_t>(std::strlen(head + row * HEAD_ROW_LEN));
    if (sum == 42) std::fputc(' ', stderr);
  }
  take_mex_output();
  std::remove(path.c_str());
  return 0;
}

#endif
