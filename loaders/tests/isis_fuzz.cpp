// libFuzzer target: arbitrary bytes as an ISIS raw run file.
#include "getisisdata.h"
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  return fuzz_reader(getisisdata, ".raw", bytes, size);
}
