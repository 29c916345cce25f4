// libFuzzer target: arbitrary bytes as an ISIS raw run file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "getisisdata.h"
#include "mex_stub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::string path = "isis_fuzz_" + std::to_string(getpid()) + ".raw";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes, 1, size, f);
  std::fclose(f);
  char head[6 * HEAD_ROW_LEN];
  HistoInfo info{};
  int32_t* data = nullptr;
  if (getisisdata(path.c_str(), head, &info, &data) == 0) {
    // Touch every count and header row the gateway would read.
    int64_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(info.histo_count) * info.histo_length; ++i)
      sum += data[i];
    for (int row = 0; row < 6; ++row)
      sum += static_cast<int64_t>(std::strlen(head + row * HEAD_ROW_LEN));
    std::free(data);
    if (sum == 42) std::fputc(' ', stderr);
  }
  take_mex_output();
  return 0;
}
