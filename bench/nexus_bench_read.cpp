// Bare libNeXus read of an EMU/MUSR file's "counts", timed, as the baseline for nexgrab.
#include <napi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Opens the file, reads run/histogram_data_1/counts with one NXgetdata into counts (allocated and
// touched before the clock starts, so that page faults of a fresh buffer are not timed) and closes
// it; false on failure.
bool read_counts(const char* path, std::vector<int>* counts) {
  NXhandle h;
  if (NXopen(path, NXACC_READ, &h) != NX_OK) return false;
  bool ok = false;
  int rank = 0, type = 0, dims[NX_MAXRANK] = {0};
  if (NXopengroup(h, "run", "NXentry") == NX_OK &&
      NXopengroup(h, "histogram_data_1", "NXdata") == NX_OK && NXopendata(h, "counts") == NX_OK &&
      NXgetinfo(h, &rank, dims, &type) == NX_OK && type == NX_INT32) {
    size_t n = 1;
    for (int i = 0; i < rank; ++i) n *= static_cast<size_t>(dims[i]);
    if (counts->size() < n) counts->resize(n);
    ok = NXgetdata(h, counts->data()) == NX_OK;
  }
  NXclose(&h);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nexus_bench_read FILE [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 30;
  std::vector<double> ms;
  std::vector<int> counts;
  if (!read_counts(argv[1], &counts)) {
    std::fprintf(stderr, "nexus_bench_read: cannot read counts of %s\n", argv[1]);
    return 1;
  }
  long long sum = 0;
  for (int c : counts) sum += c;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    read_counts(argv[1], &counts);
    const auto stop = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f %lld\n", ms[ms.size() / 2], sum);
  return 0;
}
