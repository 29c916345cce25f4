// The derived class's copying of histograms: 1 without a successful read, 2 for a buffer too
// small, 3 for a histogram number outside the run, 0 when copied.
#include "MuSR_td_PSI_TORVE_bin.h"

#include <algorithm>
#include <cstddef>

#include "byteio.h"

// Chosen by the type of dst: this overload copies the counts unchanged, the other converts each to
// double, so copy_one and copy_all need only one template body.
void MuSR_td_PSI_TORVE_bin::copy_counts(const int32_t* src, int32_t* dst, int n) {
  std::copy(src, src + n, dst);
}
void MuSR_td_PSI_TORVE_bin::copy_counts(const int32_t* src, double* dst, int n) {
  counts_to_doubles(src, dst, static_cast<size_t>(n));
}

template <typename T>
int MuSR_td_PSI_TORVE_bin::copy_one(T* dst, unsigned capacity, int histo_num) {
  // Clear() and fail() both leave readOk false, so the call returns before histo, null after
  // Clear(), is indexed.
  if (!readingOK()) return 1;
  // Capacity counts elements, not bytes, and an exact fit passes. A short buffer is reported
  // before a wrong histogram number.
  if (capacity < static_cast<unsigned>(histoLength)) return 2;
  if (histo_num < 0 || histo_num >= numberHisto) return 3;
  copy_counts(histo[histo_num], dst, histoLength);
  return 0;
}

template <typename T>
int MuSR_td_PSI_TORVE_bin::copy_all(T* dst, unsigned capacity) {
  if (!readingOK()) return 1;
  if (capacity < static_cast<unsigned>(histoLength) * static_cast<unsigned>(numberHisto)) return 2;
  // Histograms lie end to end without gaps: with histoLength 1000, histogram 2 fills dst[2000] to
  // dst[2999].
  for (int k = 0; k < numberHisto; ++k)
    copy_counts(histo[k], dst + static_cast<size_t>(k) * histoLength, histoLength);
  return 0;
}

int MuSR_td_PSI_TORVE_bin::histogram_copy(int32_t* dst, unsigned capacity, int histo_num) {
  return copy_one(dst, capacity, histo_num);
}
int MuSR_td_PSI_TORVE_bin::histogram_copy(double* dst, unsigned capacity, int histo_num) {
  return copy_one(dst, capacity, histo_num);
}
int MuSR_td_PSI_TORVE_bin::histogram_copy_all(int32_t* dst, unsigned capacity) {
  return copy_all(dst, capacity);
}
int MuSR_td_PSI_TORVE_bin::histogram_copy_all(double* dst, unsigned capacity) {
  return copy_all(dst, capacity);
}
