// The run-file class's accessors, setters and Show.
#include <iostream>

#include "MuSR_td_PSI_bin.h"
#include "MuSR_td_PSI_bin_internal.h"

using runfile::in_range;

// --- accessors ----------------------------------------------------------------------------------

int MuSR_td_PSI_bin::get_numberHisto_int() { return numberHisto; }
int MuSR_td_PSI_bin::get_histoLength_bin() { return histoLength; }
int MuSR_td_PSI_bin::get_numberScaler_int() { return numberScaler; }
int MuSR_td_PSI_bin::get_numberTemperature_int() { return numberTemperature; }
int MuSR_td_PSI_bin::get_runNumber_int() { return runNumber; }
long MuSR_td_PSI_bin::get_totalEvents_long() { return totalEvents; }
// A stored binning of zero or less is reported as 1, so the result can go straight into the binned
// getters, which reject any binning below 1.
int MuSR_td_PSI_bin::get_default_binning() { return defaultBinning > 0 ? defaultBinning : 1; }
double MuSR_td_PSI_bin::get_binWidth_us() { return binWidth; }
// The width is held in microseconds and scaled on each call: a width of 0.00125 comes back as
// about 1.25 here and about 1250 from the picosecond getter.
double MuSR_td_PSI_bin::get_binWidth_ns() { return binWidth * 1000.0; }
double MuSR_td_PSI_bin::get_binWidth_ps() { return binWidth * 1000000.0; }

// An index outside 0 .. numberHisto - 1 yields -1 instead of a read past the table. readbin takes
// t0 as a signed 16-bit value, so -1 can also be a stored one.
int MuSR_td_PSI_bin::get_t0_int(int i) { return in_range(i, numberHisto) ? t0[i] : -1; }
double MuSR_td_PSI_bin::get_t0_double(int i) { return in_range(i, numberHisto) ? realT0[i] : -1.0; }
int MuSR_td_PSI_bin::get_firstGood_int(int i) {
  return in_range(i, numberHisto) ? firstGood[i] : -1;
}
int MuSR_td_PSI_bin::get_lastGood_int(int i) { return in_range(i, numberHisto) ? lastGood[i] : -1; }
long MuSR_td_PSI_bin::get_eventsHisto_long(int i) {
  return in_range(i, numberHisto) ? eventsHisto[i] : -1;
}
// An invalid index gives an empty string, which a caller cannot tell from a histogram stored
// without a name.
std::string MuSR_td_PSI_bin::get_nameHisto(int i) {
  return in_range(i, numberHisto) ? std::string(nameHisto[i]) : std::string();
}

// Both indices must be valid or the result is -1. For t0 values 120 and 135 it is 135, the first
// bin that lies at or after t0 in both histograms.
int MuSR_td_PSI_bin::get_max_2_t0_int(int i, int j) {
  return in_range(i, numberHisto) && in_range(j, numberHisto) ? tmax(t0[i], t0[j]) : -1;
}
int MuSR_td_PSI_bin::get_min_2_t0_int(int i, int j) {
  return in_range(i, numberHisto) && in_range(j, numberHisto) ? tmin(t0[i], t0[j]) : -1;
}
int MuSR_td_PSI_bin::get_max_2_lastGood_int(int i, int j) {
  return in_range(i, numberHisto) && in_range(j, numberHisto) ? tmax(lastGood[i], lastGood[j]) : -1;
}
int MuSR_td_PSI_bin::get_min_2_lastGood_int(int i, int j) {
  return in_range(i, numberHisto) && in_range(j, numberHisto) ? tmin(lastGood[i], lastGood[j]) : -1;
}

// The search is seeded with 0, so the result is 0 without histograms and cannot be negative even
// if the stored values are.
int MuSR_td_PSI_bin::get_max_t0_int() {
  int m = 0;
  for (int k = 0; k < numberHisto; ++k) m = tmax(m, t0[k]);
  return m;
}
// Seeding with histoLength caps the result: without histograms, or with every t0 past the end, it
// is histoLength.
int MuSR_td_PSI_bin::get_min_t0_int() {
  int m = histoLength;
  for (int k = 0; k < numberHisto; ++k) m = tmin(m, t0[k]);
  return m;
}
int MuSR_td_PSI_bin::get_max_lastGood_int() {
  int m = 0;
  for (int k = 0; k < numberHisto; ++k) m = tmax(m, lastGood[k]);
  return m;
}
// The seed is the first entry and not a bound, so the result is a stored value; without histograms
// it is whatever lastGood[0] holds.
int MuSR_td_PSI_bin::get_min_lastGood_int() {
  int m = lastGood[0];
  for (int k = 1; k < numberHisto; ++k) m = tmin(m, lastGood[k]);
  return m;
}

// Only the index is checked. The value is stored as given, and good_bins_span tests the range when
// a good-bins histogram is next computed from it.
int MuSR_td_PSI_bin::put_firstGood_int(int i, int v) {
  if (!in_range(i, numberHisto)) return -1;
  firstGood[i] = v;
  return 0;
}
int MuSR_td_PSI_bin::put_lastGood_int(int i, int v) {
  if (!in_range(i, numberHisto)) return -1;
  lastGood[i] = v;
  return 0;
}
// Zero and negative numbers are refused with -1, and the previous run number stays in place.
int MuSR_td_PSI_bin::put_runNumber_int(int v) {
  if (v <= 0) return -1;
  runNumber = v;
  return 0;
}

namespace {
// The caller names T and the compiler deduces S, so each element is converted on copying when the
// stored type differs from the one handed out.
template <typename T, typename S>
std::vector<T> first_n(const S* values, int n) {
  // A negative n counts as 0, because an end pointer before the start is not a valid range.
  return std::vector<T>(values, values + (n > 0 ? n : 0));
}
// The parameter type accepts only tables with rows of 12 characters; each row is copied up to its
// NUL.
std::vector<std::string> first_n_texts(const char (*texts)[12], int n) {
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.emplace_back(texts[k]);
  return out;
}
}  // namespace

// The vectors are copies: a later put_firstGood_int, for example, does not change a vector already
// handed out.
std::vector<int> MuSR_td_PSI_bin::get_t0_vector() { return first_n<int>(t0, numberHisto); }
std::vector<int> MuSR_td_PSI_bin::get_firstGood_vector() {
  return first_n<int>(firstGood, numberHisto);
}
std::vector<int> MuSR_td_PSI_bin::get_lastGood_vector() {
  return first_n<int>(lastGood, numberHisto);
}
std::vector<long> MuSR_td_PSI_bin::get_eventsHisto_vector() {
  return first_n<long>(eventsHisto, numberHisto);
}
std::vector<std::string> MuSR_td_PSI_bin::get_histoNames_vector() {
  return first_n_texts(nameHisto, numberHisto);
}
std::vector<long> MuSR_td_PSI_bin::get_scalers_vector() {
  return first_n<long>(scalers, numberScaler);
}
std::vector<std::string> MuSR_td_PSI_bin::get_scalersNames_vector() {
  return first_n_texts(scalersNames, numberScaler);
}
std::vector<double> MuSR_td_PSI_bin::get_temperatures_vector() {
  return first_n<double>(temperatures, numberTemperature);
}
std::vector<double> MuSR_td_PSI_bin::get_devTemperatures_vector() {
  return first_n<double>(devTemperatures, numberTemperature);
}
// The result has two elements, the date first and the time second, even when both texts are empty.
std::vector<std::string> MuSR_td_PSI_bin::get_timeStart_vector() { return {dateStart, timeStart}; }
std::vector<std::string> MuSR_td_PSI_bin::get_timeStop_vector() { return {dateStop, timeStop}; }

std::string MuSR_td_PSI_bin::get_sample() { return sample; }
std::string MuSR_td_PSI_bin::get_temp() { return temp; }
std::string MuSR_td_PSI_bin::get_field() { return field; }
std::string MuSR_td_PSI_bin::get_orient() { return orient; }
std::string MuSR_td_PSI_bin::get_comment() { return comment; }

// Any invalid request gives 0, the same value as an empty bin. readOk is tested first, so histo is
// not touched unless a read has succeeded.
int MuSR_td_PSI_bin::get_histo_int(int histo_num, int j) {
  if (!readOk || !in_range(histo_num, numberHisto) || !in_range(j, histoLength)) return 0;
  return histo[histo_num][j];
}
double MuSR_td_PSI_bin::get_histo(int histo_num, int j) { return get_histo_int(histo_num, j); }

// The return value is 0 on both paths, so it does not tell whether a run is loaded. After a failed
// read only the file name and the status text are printed.
int MuSR_td_PSI_bin::Show() const {
  std::cout << "Filename is " << filename << std::endl;
  if (!readOk) {
    std::cout << statusText << std::endl;
    return 0;
  }
  std::cout << "Format Identifier is " << formatId << std::endl;
  std::cout << "Run number is  " << runNumber << std::endl;
  std::cout << "Sample is      " << sample << std::endl;
  std::cout << "Temperature is " << temp << std::endl;
  std::cout << "Field is       " << field << std::endl;
  std::cout << "Orientation is " << orient << std::endl;
  std::cout << "Comment is     " << comment << std::endl;
  std::cout << "Start Date is  " << dateStart << std::endl;
  std::cout << "Start Time is  " << timeStart << std::endl;
  std::cout << "End Date is    " << dateStop << std::endl;
  std::cout << "End Time is    " << timeStop << std::endl;
  std::cout << "Bin width is   " << static_cast<double>(binWidth) << " [usec]" << std::endl;
  std::cout << "Number of histograms is " << numberHisto << std::endl;
  std::cout << "Histogram length is     " << histoLength << std::endl;
  // This prints the stored value, which can differ from get_default_binning when it is zero or
  // negative.
  std::cout << "Default binning is      " << defaultBinning << std::endl;
  std::cout << "Total number of events is " << totalEvents << std::endl;
  for (int k = 0; k < numberHisto; ++k) {
    // The > and < around the name make blanks at its ends visible; k is the index the accessors
    // take.
    std::cout << "Histogram " << k << " Name is >" << nameHisto[k] << "<  Events per histogram is "
              << eventsHisto[k] << std::endl;
    std::cout << "      real t0 is              " << static_cast<double>(realT0[k]) << std::endl;
    std::cout << "      t0 is                   " << t0[k] << std::endl;
    std::cout << "      first good bin is       " << firstGood[k] << std::endl;
    std::cout << "      last good bin is        " << lastGood[k] << std::endl;
  }
  std::cout << "Number of scalers is " << numberScaler << std::endl;
  for (int j = 0; j < numberScaler; ++j)
    std::cout << "Scaler " << j << " Name is >" << scalersNames[j] << "<   Value is " << scalers[j]
              << std::endl;
  std::cout << "Number of temperatures is " << numberTemperature << std::endl;
  for (int k = 0; k < numberTemperature; ++k)
    std::cout << "Temperature " << k << " is " << static_cast<double>(temperatures[k])
              << "   Deviation is " << static_cast<double>(devTemperatures[k]) << std::endl;
  return 0;
}
