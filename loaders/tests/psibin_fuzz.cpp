// libFuzzer target: arbitrary bytes as a PSI binary run file.
#include "getpsibindata.h"
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  return fuzz_reader(getpsibindata, ".bin", bytes, size);
}
