// libFuzzer target: arbitrary bytes as a run file for one reader of the run-file class, then
// every computation over what it read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "MuSR_td_PSI_bin.h"

#ifndef RUNFILE_FUZZ_READER
// The build can define another member function here; without that, the target fuzzes read.
#define RUNFILE_FUZZ_READER read
#endif
// Two levels are needed: # stops macro expansion, so RUNFILE_STR2 alone would give the text
// "RUNFILE_FUZZ_READER" instead of "read".
#define RUNFILE_STR2(x) #x
#define RUNFILE_STR(x) RUNFILE_STR2(x)

namespace {

double compute_everything(MuSR_td_PSI_bin& run) {
  double s = 0;
  const int n = run.get_numberHisto_int();
  const int len = run.get_histoLength_bin();
  for (int h = 0; h < n; ++h) {
    for (int b : {1, 3}) {
      s += run.get_histo_vector_no0(h, b).size();
      s += run.get_histo_fromt0_vector(h, b, 0).size();
      s += run.get_histo_goodBins_vector(h, b).size();
      // The array getters hand ownership to the caller, so each result is freed at once.
      delete[] run.get_histo_array(h, b);
      delete[] run.get_histo_fromt0_array(h, b, -1);
      delete[] run.get_histo_goodBins_array(h, b);
      // Without bins, len - 1 would pass -1 as the end of the background range.
      if (len > 0) {
        for (double v : run.get_histo_fromt0_minus_bckgrd_vector(h, 0, len - 1, b, 0)) s += v;
        for (double v : run.get_histo_goodBins_minus_bckgrd_vector(h, 0, len / 2, b)) s += v;
        // The partner wraps round, so a run with one histogram is paired with itself.
        const int h2 = (h + 1) % n;
        for (double v : run.get_asymmetry_vector(h, h2, 1.0, b, 0, 0, 0, 0, 0, 0.0)) s += v;
        for (double v : run.get_error_asymmetry_goodBins_vector(h, h2, 1.0, b, 0, 0, 0, 0)) s += v;
        delete[] run.get_asymmetry_goodBins_array(h, h2, 1.0, b, 0, 0, 0, 0);
      }
    }
    delete[] run.get_histo_array_int(h);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The process id keeps parallel fuzzing processes from overwriting each other's input.
  static const std::string path = std::string("runfile_fuzz_") + RUNFILE_STR(RUNFILE_FUZZ_READER) +
                                  "_" + std::to_string(getpid()) + ".run";
  static std::ostringstream sink;
  // The sink is static because std::cout still points to its buffer after this function returns.
  std::cout.rdbuf(sink.rdbuf());  // the readers' warnings and Show
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes, 1, size, f);
  std::fclose(f);
  MuSR_td_PSI_bin run;
  run.RUNFILE_FUZZ_READER(path.c_str());
  run.Show();
  // The volatile store keeps the sum, and so the computations behind it, from being optimised
  // away.
  volatile double s = compute_everything(run);
  (void)s;
  // Emptied after each run, or the text would pile up over many inputs.
  sink.str("");
  return 0;
}
