// The run-file class's computations: binned and background-corrected histograms, asymmetries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "MuSR_td_PSI_bin.h"
#include "MuSR_td_PSI_bin_internal.h"

using runfile::in_range;

// --- binned histograms --------------------------------------------------------------------------

// First bin, filled element count and array room of one binned family, in 64 bits so that no
// combination of stored bins and offsets can overflow.
struct MuSR_td_PSI_bin::Span {
  // Histogram bin at which group 0 begins; group i covers binning bins from first + i * binning
  // on.
  long long first;
  // Whole groups only, so leftover bins at the end are dropped. Zero or less means there is
  // nothing to sum.
  long long count;
  // Worked out from one bin more than count, so it is count or count + 1: 9 bins at binning 5 give
  // count 1 and room 2. Only elements below count are written.
  long long room;
  int binning;
};

// Every computation passes through this test before it touches histo: the run must have been read
// and the index must name one of its histograms.
bool MuSR_td_PSI_bin::valid_histo(int histo_num) const {
  return readOk && in_range(histo_num, numberHisto);
}

// Both ends are inclusive, so the last one must be below histoLength and a window of a single bin
// is valid. readOk is not looked at here; the callers test the histogram as well.
bool MuSR_td_PSI_bin::valid_background(int bckgrd_start, int bckgrd_end) const {
  return bckgrd_start >= 0 && bckgrd_start <= bckgrd_end && bckgrd_end < histoLength;
}

// Groups start at t0 + offset; a start before bin 0 would sum bins the histogram does not have.
bool MuSR_td_PSI_bin::from_t0_span(int histo_num, int binning, int offset, Span* span) {
  // The index has to be tested before t0 is fetched: get_t0_int answers -1 for a bad one, and -1
  // plus an offset of 5 would pass as a start at bin 4. The binning test keeps the divisions below
  // from dividing by zero.
  if (!valid_histo(histo_num) || binning <= 0) return false;
  const long long first = static_cast<long long>(get_t0_int(histo_num)) + offset;
  if (first < 0) return false;
  // With histoLength 1000, t0 100, offset 5 and binning 10, the start is 105, 895 bins remain and
  // 89 groups are filled, the last ending at bin 994. A start past the end makes this negative,
  // and then no group is summed.
  const long long bins = histoLength - first;
  *span = {first, bins / binning, (bins + 1) / binning, binning};
  return true;
}

// The half-open range firstGood .. lastGood - 1, which must lie inside the histogram.
bool MuSR_td_PSI_bin::good_bins_span(int histo_num, int binning, Span* span) {
  if (!valid_histo(histo_num) || binning <= 0) return false;
  const long long first = get_firstGood_int(histo_num);
  const long long last = get_lastGood_int(histo_num);
  // With firstGood 100, lastGood 110 and binning 4 there are 10 bins and 2 groups, covering bins
  // 100 to 107. A lastGood below firstGood gives a negative number and so no filled group.
  const long long bins = last - first;
  // An end past the histogram matters only if at least one group would be read; a range too short
  // for a single group passes and simply yields no filled elements.
  if (first < 0 || (bins / binning > 0 && last > histoLength)) return false;
  *span = {first, bins / binning, (bins + 1) / binning, binning};
  return true;
}

// Mean count per single bin, whatever binning the caller uses. The window must have passed
// valid_background, which ensures at least one bin and thus a nonzero divisor: 10 .. 19 divides by
// 10.
double MuSR_td_PSI_bin::background_mean(int histo_num, int bckgrd_start, int bckgrd_end) const {
  double sum = 0.0;
  for (int k = bckgrd_start; k <= bckgrd_end; ++k) sum += histo[histo_num][k];
  return sum / static_cast<double>(bckgrd_end - bckgrd_start + 1);
}

// Subtracting a background of 0.0 leaves every count exactly as it is, so the plain families
// share this loop with their background-corrected twins.
double* MuSR_td_PSI_bin::binned_array(int histo_num, const Span& span, double background) {
  // Negative room is refused, but zero room is not: the caller then gets a non-null pointer to no
  // elements, which still has to be released with delete[].
  if (span.room < 0) return nullptr;
  // The non-throwing form turns a failed allocation into nullptr, so array callers see it the same
  // way as invalid input.
  double* out = new (std::nothrow) double[span.room];
  if (out == nullptr) return nullptr;
  const int32_t* bins = histo[histo_num];
  for (long long i = 0; i < span.count; ++i) {
    double sum = 0.0;
    // The background is taken off once per bin, not once per group: counts 12, 9 and 10 with a
    // background of 2.5 give 23.5.
    for (int j = 0; j < span.binning; ++j)
      sum += bins[span.first + i * span.binning + j] - background;
    out[i] = sum;
  }
  return out;
}

std::vector<double> MuSR_td_PSI_bin::binned_vector(int histo_num, const Span& span,
                                                   double background) {
  std::vector<double> out;
  // This test has to precede the cast below, where a negative count would turn into a huge
  // unsigned size.
  if (span.count <= 0) return out;
  out.assign(static_cast<size_t>(span.count), 0.0);
  const int32_t* bins = histo[histo_num];
  for (long long i = 0; i < span.count; ++i)
    for (int j = 0; j < span.binning; ++j)
      out[i] += bins[span.first + i * span.binning + j] - background;
  return out;
}

// The caller owns the returned array and releases it with delete[]; its length is histoLength /
// binning and is not reported.
double* MuSR_td_PSI_bin::get_histo_array(int histo_num, int binning) {
  if (!valid_histo(histo_num) || binning <= 0) return nullptr;
  // Room equals count here, unlike in the other two spans. 1000 bins at binning 300 give 3 groups,
  // and the last 100 bins are left out.
  const Span span{0, histoLength / binning, histoLength / binning, binning};
  return binned_array(histo_num, span, 0.0);
}

std::vector<double> MuSR_td_PSI_bin::get_histo_vector(int histo_num, int binning) {
  if (!valid_histo(histo_num) || binning <= 0) return {};
  const Span span{0, histoLength / binning, histoLength / binning, binning};
  return binned_vector(histo_num, span, 0.0);
}

// The replacement works on the binned sums, not on single bins. With no background taken off the
// sums are whole numbers, so the 0.5 limit picks out empty groups and leaves a sum of 1 alone.
std::vector<double> MuSR_td_PSI_bin::get_histo_vector_no0(int histo_num, int binning) {
  std::vector<double> out = get_histo_vector(histo_num, binning);
  for (double& v : out)
    if (v < 0.5) v = 0.1;
  return out;
}

// Raw counts without binning: histoLength elements, owned by the caller. The byte copy relies on
// int having the same width as the stored int32_t.
int* MuSR_td_PSI_bin::get_histo_array_int(int histo_num) {
  if (!valid_histo(histo_num)) return nullptr;
  int* out = new (std::nothrow) int[histoLength];
  if (out != nullptr) std::memcpy(out, histo[histo_num], sizeof(int) * histoLength);
  return out;
}

double* MuSR_td_PSI_bin::get_histo_fromt0_array(int histo_num, int binning, int offset) {
  // The span is filled in only when the helper returns true, so it must not be read on the other
  // branch.
  Span span;
  return from_t0_span(histo_num, binning, offset, &span) ? binned_array(histo_num, span, 0.0)
                                                         : nullptr;
}

std::vector<double> MuSR_td_PSI_bin::get_histo_fromt0_vector(int histo_num, int binning,
                                                             int offset) {
  Span span;
  return from_t0_span(histo_num, binning, offset, &span) ? binned_vector(histo_num, span, 0.0)
                                                         : std::vector<double>();
}

double* MuSR_td_PSI_bin::get_histo_goodBins_array(int histo_num, int binning) {
  Span span;
  return good_bins_span(histo_num, binning, &span) ? binned_array(histo_num, span, 0.0) : nullptr;
}

std::vector<double> MuSR_td_PSI_bin::get_histo_goodBins_vector(int histo_num, int binning) {
  Span span;
  return good_bins_span(histo_num, binning, &span) ? binned_vector(histo_num, span, 0.0)
                                                   : std::vector<double>();
}

double* MuSR_td_PSI_bin::get_histo_fromt0_minus_bckgrd_array(int histo_num, int bckgrd_start,
                                                             int bckgrd_end, int binning,
                                                             int offset) {
  Span span;
  // background_mean and the binning loop index histo without checks of their own, so both tests
  // must pass before either runs.
  if (!from_t0_span(histo_num, binning, offset, &span) ||
      !valid_background(bckgrd_start, bckgrd_end))
    return nullptr;
  return binned_array(histo_num, span, background_mean(histo_num, bckgrd_start, bckgrd_end));
}

std::vector<double> MuSR_td_PSI_bin::get_histo_fromt0_minus_bckgrd_vector(int histo_num,
                                                                          int bckgrd_start,
                                                                          int bckgrd_end,
                                                                          int binning, int offset) {
  Span span;
  // The window is given in absolute bin numbers of this histogram; it does not move with t0 or
  // offset.
  if (!from_t0_span(histo_num, binning, offset, &span) ||
      !valid_background(bckgrd_start, bckgrd_end))
    return {};
  return binned_vector(histo_num, span, background_mean(histo_num, bckgrd_start, bckgrd_end));
}

double* MuSR_td_PSI_bin::get_histo_goodBins_minus_bckgrd_array(int histo_num, int bckgrd_start,
                                                               int bckgrd_end, int binning) {
  Span span;
  // The background window is independent of the good range and may lie outside it, for example
  // before t0.
  if (!good_bins_span(histo_num, binning, &span) || !valid_background(bckgrd_start, bckgrd_end))
    return nullptr;
  return binned_array(histo_num, span, background_mean(histo_num, bckgrd_start, bckgrd_end));
}

std::vector<double> MuSR_td_PSI_bin::get_histo_goodBins_minus_bckgrd_vector(int histo_num,
                                                                            int bckgrd_start,
                                                                            int bckgrd_end,
                                                                            int binning) {
  Span span;
  if (!good_bins_span(histo_num, binning, &span) || !valid_background(bckgrd_start, bckgrd_end))
    return {};
  return binned_vector(histo_num, span, background_mean(histo_num, bckgrd_start, bckgrd_end));
}

// --- asymmetries --------------------------------------------------------------------------------

namespace {

// alpha scales the second count before the comparison: f = 120, b = 80 and alpha = 1 give 40 / 200
// = 0.2.
double asymmetry(double f, double b, double alpha) {
  const double w = alpha * b;
  return (f - w) / (f + w);
}

// Error propagation through the asymmetry formula, with f and b taken as their own variances. For
// f = b = 100 and alpha = 1 it gives about 0.071.
double asymmetry_error(double f, double b, double alpha) {
  // Counts below 0.5, including negative ones left by the background subtraction, get a fixed
  // error of 1.0. This also keeps a negative product out of the square root.
  if (f < 0.5 || b < 0.5) return 1.0;
  const double sum = alpha * b + f;
  return 2.0 * alpha * std::sqrt(f * b * (f + b)) / (sum * sum);
}

// The two intermediate histograms, released on every path.
struct Pair {
  // Both pointers start as null so that the destructor can run after a failure of either
  // computation; delete[] on null does nothing.
  double* f = nullptr;
  double* b = nullptr;
  ~Pair() {
    delete[] f;
    delete[] b;
  }
};

// Takes ownership of the array and releases it even when count is 0. A null array, the sign of
// invalid input, becomes an empty vector.
std::vector<double> vector_of(double* array, long long count) {
  std::vector<double> out;
  if (array != nullptr && count > 0) out.assign(array, array + count);
  delete[] array;
  return out;
}

}  // namespace

// Element i pairs the two histograms at the same distance t0 + offset + i * binning from their
// own t0; count receives the number of filled elements.
double* MuSR_td_PSI_bin::asymmetry_fromt0(Asym kind, int histo_num_1, int histo_num_2, double alpha,
                                          int binning, int bckgrd_start_1, int bckgrd_end_1,
                                          int bckgrd_start_2, int bckgrd_end_2, int offset,
                                          double y_offset, long long* count) {
  *count = 0;
  if (!valid_histo(histo_num_1) || !valid_histo(histo_num_2) || binning <= 0 ||
      !valid_background(bckgrd_start_1, bckgrd_end_1) ||
      !valid_background(bckgrd_start_2, bckgrd_end_2))
    return nullptr;
  // The histogram with the later t0 has fewer bins behind it and limits the number of pairs. With
  // histoLength 1000, t0 100 and 120, offset 0 and binning 10, the two hold 90 and 88 groups, and
  // 88 pairs are formed.
  const long long t0max = tmax(get_t0_int(histo_num_1), get_t0_int(histo_num_2));
  Pair pair;
  pair.f = get_histo_fromt0_minus_bckgrd_array(histo_num_1, bckgrd_start_1, bckgrd_end_1, binning,
                                               offset);
  if (pair.f == nullptr) return nullptr;
  pair.b = get_histo_fromt0_minus_bckgrd_array(histo_num_2, bckgrd_start_2, bckgrd_end_2, binning,
                                               offset);
  if (pair.b == nullptr) return nullptr;
  const long long bins = histoLength - t0max - offset;
  const long long n = bins / binning;
  const long long room = (bins + 1) / binning;
  if (room < 0) return nullptr;
  double* out = new (std::nothrow) double[room];
  if (out == nullptr) return nullptr;
  // n does not exceed the filled count of either intermediate array, so no unwritten element is
  // read. y_offset shifts the asymmetry only and leaves the errors alone.
  for (long long i = 0; i < n; ++i)
    out[i] = kind == ASYMMETRY ? asymmetry(pair.f[i], pair.b[i], alpha) + y_offset
                               : asymmetry_error(pair.f[i], pair.b[i], alpha);
  *count = n;
  return out;
}

double* MuSR_td_PSI_bin::get_asymmetry_array(int histo_num_1, int histo_num_2, double alpha,
                                             int binning, int bckgrd_start_1, int bckgrd_end_1,
                                             int bckgrd_start_2, int bckgrd_end_2, int offset,
                                             double y_offset) {
  // The array form drops the count, so its caller has to work out the length from histoLength, the
  // later t0, offset and binning.
  long long n;
  return asymmetry_fromt0(ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                          bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, offset, y_offset, &n);
}

std::vector<double> MuSR_td_PSI_bin::get_asymmetry_vector(int histo_num_1, int histo_num_2,
                                                          double alpha, int binning,
                                                          int bckgrd_start_1, int bckgrd_end_1,
                                                          int bckgrd_start_2, int bckgrd_end_2,
                                                          int offset, double y_offset) {
  // n needs no initial value, because asymmetry_fromt0 sets it to 0 before its first check.
  long long n;
  double* a = asymmetry_fromt0(ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                               bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, offset, y_offset, &n);
  return vector_of(a, n);
}

double* MuSR_td_PSI_bin::get_error_asymmetry_array(int histo_num_1, int histo_num_2, double alpha,
                                                   int binning, int bckgrd_start_1,
                                                   int bckgrd_end_1, int bckgrd_start_2,
                                                   int bckgrd_end_2, int offset) {
  long long n;
  // The 0.0 only fills the y_offset parameter, which the error branch does not use.
  return asymmetry_fromt0(ERROR_ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                          bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, offset, 0.0, &n);
}

std::vector<double> MuSR_td_PSI_bin::get_error_asymmetry_vector(
    int histo_num_1, int histo_num_2, double alpha, int binning, int bckgrd_start_1,
    int bckgrd_end_1, int bckgrd_start_2, int bckgrd_end_2, int offset) {
  long long n;
  double* a =
      asymmetry_fromt0(ERROR_ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                       bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, offset, 0.0, &n);
  return vector_of(a, n);
}

// Pairs start at the later of the two first good bins, each counted from its own t0, and run for
// the shorter good range. With binning above 1 the start is taken in whole groups (the first
// group that begins at or after that bin), so each pair covers the same bins from t0 in both
// histograms; pairs beyond the filled groups of either histogram make the input invalid.
double* MuSR_td_PSI_bin::asymmetry_goodbins(Asym kind, int histo_num_1, int histo_num_2,
                                            double alpha, int binning, int bckgrd_start_1,
                                            int bckgrd_end_1, int bckgrd_start_2, int bckgrd_end_2,
                                            long long* count) {
  *count = 0;
  if (!valid_histo(histo_num_1) || !valid_histo(histo_num_2) || binning <= 0 ||
      !valid_background(bckgrd_start_1, bckgrd_end_1) ||
      !valid_background(bckgrd_start_2, bckgrd_end_2))
    return nullptr;
  Pair pair;
  // Both histograms are binned from t0 with offset 0, not from their first good bins, so that
  // equal indices mean equal distance from t0.
  pair.f =
      get_histo_fromt0_minus_bckgrd_array(histo_num_1, bckgrd_start_1, bckgrd_end_1, binning, 0);
  if (pair.f == nullptr) return nullptr;
  pair.b =
      get_histo_fromt0_minus_bckgrd_array(histo_num_2, bckgrd_start_2, bckgrd_end_2, binning, 0);
  if (pair.b == nullptr) return nullptr;
  const long long t0_1 = get_t0_int(histo_num_1), t0_2 = get_t0_int(histo_num_2);
  const long long first_1 = get_firstGood_int(histo_num_1),
                  first_2 = get_firstGood_int(histo_num_2);
  const long long range_1 = get_lastGood_int(histo_num_1) - first_1;
  const long long range_2 = get_lastGood_int(histo_num_2) - first_2;
  // The + 1 counts lastGood itself as good, unlike good_bins_span, which stops one bin before it.
  // Ranges of 800 and 750 at binning 5 give 751 / 5 = 150 pairs.
  const long long n = (std::min(range_1, range_2) + 1) / binning;
  // Larger distance from t0 to first good bin: t0 100 and 110 with first good bins 107 and 112
  // give distances 7 and 2, so d is 7.
  const long long d = std::max(first_1 - t0_1, first_2 - t0_2);
  // A negative n cannot size an array, and a negative d, where both first good bins lie before
  // their t0, would ask for groups before the first one.
  if (n < 0 || d < 0) return nullptr;
  // Rounds up to a whole group: d = 7 at binning 5 gives 11 / 5 = 2, a start 10 bins after t0.
  // Rounding down would take in bins before the first good one.
  const long long start = (d + binning - 1) / binning;
  // Same count as from_t0_span gives for offset 0; the two have to stay in step, or the test below
  // would let unfilled elements through.
  const long long filled_1 = (histoLength - t0_1) / binning;
  const long long filled_2 = (histoLength - t0_2) / binning;
  if (n > 0 && (start + n > filled_1 || start + n > filled_2)) return nullptr;
  double* out = new (std::nothrow) double[n];
  if (out == nullptr) return nullptr;
  for (long long i = 0; i < n; ++i) {
    const double f = pair.f[start + i], b = pair.b[start + i];
    out[i] = kind == ASYMMETRY ? asymmetry(f, b, alpha) : asymmetry_error(f, b, alpha);
  }
  *count = n;
  return out;
}

double* MuSR_td_PSI_bin::get_asymmetry_goodBins_array(int histo_num_1, int histo_num_2,
                                                      double alpha, int binning, int bckgrd_start_1,
                                                      int bckgrd_end_1, int bckgrd_start_2,
                                                      int bckgrd_end_2) {
  // The length is not passed on here either; the vector form carries it in its size.
  long long n;
  return asymmetry_goodbins(ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                            bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, &n);
}

std::vector<double> MuSR_td_PSI_bin::get_asymmetry_goodBins_vector(
    int histo_num_1, int histo_num_2, double alpha, int binning, int bckgrd_start_1,
    int bckgrd_end_1, int bckgrd_start_2, int bckgrd_end_2) {
  // As with the t0 variant, the count is set to 0 first, so a rejected call ends as an empty
  // vector.
  long long n;
  double* a = asymmetry_goodbins(ASYMMETRY, histo_num_1, histo_num_2, alpha, binning,
                                 bckgrd_start_1, bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, &n);
  return vector_of(a, n);
}

double* MuSR_td_PSI_bin::get_error_asymmetry_goodBins_array(int histo_num_1, int histo_num_2,
                                                            double alpha, int binning,
                                                            int bckgrd_start_1, int bckgrd_end_1,
                                                            int bckgrd_start_2, int bckgrd_end_2) {
  long long n;
  return asymmetry_goodbins(ERROR_ASYMMETRY, histo_num_1, histo_num_2, alpha, binning,
                            bckgrd_start_1, bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, &n);
}

std::vector<double> MuSR_td_PSI_bin::get_error_asymmetry_goodBins_vector(
    int histo_num_1, int histo_num_2, double alpha, int binning, int bckgrd_start_1,
    int bckgrd_end_1, int bckgrd_start_2, int bckgrd_end_2) {
  // The errors use the same start and pair count as the asymmetries, so for equal arguments
  // element i of both vectors belongs to the same pair.
  long long n;
  double* a = asymmetry_goodbins(ERROR_ASYMMETRY, histo_num_1, histo_num_2, alpha, binning,
                                 bckgrd_start_1, bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, &n);
  return vector_of(a, n);
}
