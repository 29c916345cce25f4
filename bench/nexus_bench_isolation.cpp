// The cost of reading NeXus files outside the host's process: the NeXus reader in this process
// against the same reader in the reader program (as nexgrab runs it), timed in one process.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "getnexusdata.h"
#include "nexus_isolated.h"
#include "printed_text.h"

// The host's exit hook: the reader program ends by itself when this process does.
extern "C" int mexAtExit(void (*)(void)) { return 0; }

namespace {

// Median milliseconds of repeats reads of path through reader, to the counts or to the refusal.
double median_ms(getdata_fn reader, const char* path, int repeats, bool* refused) {
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    HeadBlock head;
    HistoInfo info{};
    HeapCountStore counts;
    const auto start = std::chrono::steady_clock::now();
    const int result = reader(path, reinterpret_cast<char*>(&head), &info, &counts);
    const auto stop = std::chrono::steady_clock::now();
    take_mex_output();
    *refused = result != 0;
    ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nexus_bench_isolation FILE [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
  // The heap keeps what a read frees, as a long-running host's does: the reader in this process
  // then reuses its memory from one read to the next, as it did inside Octave.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  bool refused = false;
  // A first read of each kind outside the timing: libraries loaded, reader program started.
  median_ms(getnexusdata, argv[1], 1, &refused);
  median_ms(getnexusdata_isolated, argv[1], 1, &refused);
  const double in_process = median_ms(getnexusdata, argv[1], repeats, &refused);
  const double isolated = median_ms(getnexusdata_isolated, argv[1], repeats, &refused);
  const char* to = refused ? " to the refusal" : "";
  std::printf("NeXus reader in this process: median %.3f ms%s\n", in_process, to);
  std::printf("NeXus reader in the reader program: median %.3f ms%s\n", isolated, to);
  std::printf("isolation cost: %.3f ms a read\n", isolated - in_process);
  return 0;
}
