// libFuzzer target: arbitrary bytes as a PSI binary run file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "getpsibindata.h"
#include "mex_stub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::string path = "psibin_fuzz_" + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes, 1, size, f);
  std::fclose(f);
  char head[6 * HEAD_ROW_LEN];
  HistoInfo info{};
  int32_t* data = nullptr;
  if (getpsibindata(path.c_str(), head, &info, &data) == 0) {
    // Touch every count the gateway would copy.
    int64_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(info.histo_count) * info.histo_length; ++i)
      sum += data[i];
    std::free(data);
    if (sum == 42) std::fputc(' ', stderr);
  }
  take_mex_output();
  return 0;
}
