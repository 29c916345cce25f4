// Bare libNeXus read of an EMU/MUSR file's "counts", timed, as the baseline for nexgrab.
#include <napi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Opens the file, reads run/histogram_data_1/counts with one NXgetdata; the sum of the counts, or
// -1 on failure.
long long read_counts(const char* path) {
  NXhandle h;
  if (NXopen(path, NXACC_READ, &h) != NX_OK) return -1;
  long long sum = -1;
  int rank = 0, type = 0, dims[NX_MAXRANK] = {0};
  if (NXopengroup(h, "run", "NXentry") == NX_OK &&
      NXopengroup(h, "histogram_data_1", "NXdata") == NX_OK && NXopendata(h, "counts") == NX_OK &&
      NXgetinfo(h, &rank, dims, &type) == NX_OK && type == NX_INT32) {
    size_t n = 1;
    for (int i = 0; i < rank; ++i) n *= static_cast<size_t>(dims[i]);
    std::vector<int> counts(n);
    if (NXgetdata(h, counts.data()) == NX_OK) {
      sum = 0;
      for (int c : counts) sum += c;
    }
  }
  NXclose(&h);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nexus_bench_read FILE [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 30;
  std::vector<double> ms;
  long long sum = 0;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    sum = read_counts(argv[1]);
    const auto stop = std::chrono::steady_clock::now();
    if (sum < 0) {
      std::fprintf(stderr, "nexus_bench_read: cannot read counts of %s\n", argv[1]);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f %lld\n", ms[ms.size() / 2], sum);
  return 0;
}
