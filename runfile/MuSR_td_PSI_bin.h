// One time-differential muSR run in memory, read from a PSI bin or MDU run file.
#ifndef MUSR_RUNFILE_MUSR_TD_PSI_BIN_H
#define MUSR_RUNFILE_MUSR_TD_PSI_BIN_H

#include <cstdint>
#include <string>
#include <vector>

// Status codes of the readers.
enum {
  // RUN_OK has to stay zero: mexFunction in tdgrab.cpp takes a nonzero result of read() as
  // failure. It also prints the number next to the status text, so renumbering a code changes what
  // users see.
  RUN_OK = 0,
  RUN_OPEN_OR_HEADER = 1,
  RUN_UNKNOWN_FORMAT = 2,
  RUN_ALLOCATION = 3,
  RUN_MULTI_HISTO_RECORD = 4,
  RUN_NO_HISTOGRAM = 5,
  RUN_DATA_READ = 6,
};

// Holds the run's counts, texts and histograms as plain members that the getters hand out. The
// histograms hang off a raw int32_t** member, so a member-wise copy would leave two objects with
// the same pointers; that is what the deleted copy constructor and assignment rule out. Derived
// classes reach the data members directly, as the copying class in tdgrab.cpp does, so a change to
// their layout or types affects them too.
class MuSR_td_PSI_bin {
 public:
  // These limits size the fixed member arrays below, so a per-histogram index must stay within
  // 0..31, a scaler index within 0..31 and a temperature index within 0..3. Raising a limit
  // enlarges every object, and mexFunction keeps one on the stack.
  enum { MAXHISTO = 32, MAXSCALER = 32, MAXTEMPER = 4 };

  MuSR_td_PSI_bin();
  ~MuSR_td_PSI_bin();
  MuSR_td_PSI_bin(const MuSR_td_PSI_bin&) = delete;
  MuSR_td_PSI_bin& operator=(const MuSR_td_PSI_bin&) = delete;

  // Call this first and check for zero before using the getters; tdgrab.cpp reads lengths, texts
  // and numbers only after that check.
  int read(const char* fileName);
  int readbin(const char* fileName);
  int readmdu(const char* fileName);

  // The histogram copies in tdgrab.cpp ask this before they touch histoLength, numberHisto or the
  // histogram pointers, so it must be true only while those members describe a loaded run.
  bool readingOK() const;
  std::string ReadStatus() const;
  std::string Filename() const;
  int Clear();
  int Show() const;

  int tmax(int a, int b);
  int tmin(int a, int b);

  // Run values.
  int get_numberHisto_int();
  int get_histoLength_bin();
  int get_numberScaler_int();
  int get_numberTemperature_int();
  int get_runNumber_int();
  long get_totalEvents_long();
  int get_default_binning();
  // One width in three units: 0.00125 us is 1.25 ns or 1250 ps. The stored value is a float, so
  // the double returned carries only about seven significant digits. tdgrab.cpp hands the
  // picosecond form to MATLAB.
  double get_binWidth_us();
  double get_binWidth_ns();
  double get_binWidth_ps();

  // One histogram; -1 (or an empty name) for an index outside the run.
  int get_t0_int(int i);
  double get_t0_double(int i);
  int get_firstGood_int(int i);
  int get_lastGood_int(int i);
  long get_eventsHisto_long(int i);
  std::string get_nameHisto(int i);

  int get_max_2_t0_int(int i, int j);
  int get_min_2_t0_int(int i, int j);
  int get_max_2_lastGood_int(int i, int j);
  int get_min_2_lastGood_int(int i, int j);
  int get_max_t0_int();
  int get_min_t0_int();
  int get_max_lastGood_int();
  int get_min_lastGood_int();

  int put_firstGood_int(int i, int v);
  int put_lastGood_int(int i, int v);
  int put_runNumber_int(int v);

  // The vector getters return by value, so changing a result does not alter the run.
  std::vector<int> get_t0_vector();
  std::vector<int> get_firstGood_vector();
  std::vector<int> get_lastGood_vector();
  std::vector<long> get_eventsHisto_vector();
  std::vector<std::string> get_histoNames_vector();
  std::vector<long> get_scalers_vector();
  std::vector<std::string> get_scalersNames_vector();
  std::vector<double> get_temperatures_vector();
  std::vector<double> get_devTemperatures_vector();
  // Callers print element 0 as the date and element 1 as the time, and index both without checking
  // the size, so this and the stop counterpart must return at least two strings.
  std::vector<std::string> get_timeStart_vector();
  std::vector<std::string> get_timeStop_vector();

  std::string get_sample();
  std::string get_temp();
  std::string get_field();
  std::string get_orient();
  std::string get_comment();

  int get_histo_int(int histo_num, int j);
  double get_histo(int histo_num, int j);

  // Binned histograms. Arrays are new[]-allocated and owned by the caller; null (or an empty
  // vector) for invalid input or bins outside the histogram.
  double* get_histo_array(int histo_num, int binning);
  std::vector<double> get_histo_vector(int histo_num, int binning);
  std::vector<double> get_histo_vector_no0(int histo_num, int binning);
  // As with the other pointer-returning forms, no length comes back with the array. The caller has
  // to know it from the run and the binning, and releases the array with delete[]; the vector
  // forms carry their own size.
  int* get_histo_array_int(int histo_num);
  double* get_histo_fromt0_array(int histo_num, int binning, int offset);
  std::vector<double> get_histo_fromt0_vector(int histo_num, int binning, int offset);
  double* get_histo_goodBins_array(int histo_num, int binning);
  std::vector<double> get_histo_goodBins_vector(int histo_num, int binning);
  double* get_histo_fromt0_minus_bckgrd_array(int histo_num, int bckgrd_start, int bckgrd_end,
                                              int binning, int offset);
  std::vector<double> get_histo_fromt0_minus_bckgrd_vector(int histo_num, int bckgrd_start,
                                                           int bckgrd_end, int binning, int offset);
  double* get_histo_goodBins_minus_bckgrd_array(int histo_num, int bckgrd_start, int bckgrd_end,
                                                int binning);
  std::vector<double> get_histo_goodBins_minus_bckgrd_vector(int histo_num, int bckgrd_start,
                                                             int bckgrd_end, int binning);

  // Asymmetries (F - alpha B) / (F + alpha B) of two background-corrected histograms from t0.
  double* get_asymmetry_array(int histo_num_1, int histo_num_2, double alpha, int binning,
                              int bckgrd_start_1, int bckgrd_end_1, int bckgrd_start_2,
                              int bckgrd_end_2, int offset, double y_offset);
  // With F = 120, B = 100 and alpha = 1 the ratio is 20 / 220, about 0.091; with F = 300, B = 200
  // and alpha = 1.5 it is 0, since alpha B equals F. The error forms take the same arguments
  // except y_offset.
  std::vector<double> get_asymmetry_vector(int histo_num_1, int histo_num_2, double alpha,
                                           int binning, int bckgrd_start_1, int bckgrd_end_1,
                                           int bckgrd_start_2, int bckgrd_end_2, int offset,
                                           double y_offset);
  double* get_error_asymmetry_array(int histo_num_1, int histo_num_2, double alpha, int binning,
                                    int bckgrd_start_1, int bckgrd_end_1, int bckgrd_start_2,
                                    int bckgrd_end_2, int offset);
  std::vector<double> get_error_asymmetry_vector(int histo_num_1, int histo_num_2, double alpha,
                                                 int binning, int bckgrd_start_1, int bckgrd_end_1,
                                                 int bckgrd_start_2, int bckgrd_end_2, int offset);

  // The same over the part of the run where both histograms are good.
  double* get_asymmetry_goodBins_array(int histo_num_1, int histo_num_2, double alpha, int binning,
                                       int bckgrd_start_1, int bckgrd_end_1, int bckgrd_start_2,
                                       int bckgrd_end_2);
  std::vector<double> get_asymmetry_goodBins_vector(int histo_num_1, int histo_num_2, double alpha,
                                                    int binning, int bckgrd_start_1,
                                                    int bckgrd_end_1, int bckgrd_start_2,
                                                    int bckgrd_end_2);
  double* get_error_asymmetry_goodBins_array(int histo_num_1, int histo_num_2, double alpha,
                                             int binning, int bckgrd_start_1, int bckgrd_end_1,
                                             int bckgrd_start_2, int bckgrd_end_2);
  std::vector<double> get_error_asymmetry_goodBins_vector(int histo_num_1, int histo_num_2,
                                                          double alpha, int binning,
                                                          int bckgrd_start_1, int bckgrd_end_1,
                                                          int bckgrd_start_2, int bckgrd_end_2);

 protected:
  std::string filename;
  std::string statusText;
  bool readOk;

  // Each text buffer has room for one character less than its size plus a terminator: two here,
  // ten for sample, temp, field and orient, 62 for comment, nine for the dates and eight for the
  // times.
  char formatId[3];
  int32_t runNumber;
  char sample[11];
  char temp[11];
  char field[11];
  char orient[11];
  char comment[63];
  char dateStart[10];
  char dateStop[10];
  char timeStart[9];
  char timeStop[9];

  float binWidth;
  // Number of histograms in the run; valid indices are 0..numberHisto-1, and the copies in
  // tdgrab.cpp reject others with code 3.
  int32_t numberHisto;
  // One length shared by all histograms. It is both the bin count of each and the distance between
  // columns in a combined copy, so every histogram needs at least this many bins allocated.
  int32_t histoLength;
  char nameHisto[MAXHISTO][12];
  int32_t totalEvents;
  int32_t eventsHisto[MAXHISTO];
  int32_t defaultBinning;
  // Time zero is kept both as a float and, in t0, as a whole number, matching the double and int
  // getters.
  float realT0[MAXHISTO];
  int32_t t0[MAXHISTO];
  int32_t firstGood[MAXHISTO];
  int32_t lastGood[MAXHISTO];

  int32_t numberScaler;
  int32_t scalers[MAXSCALER];
  char scalersNames[MAXSCALER][12];

  int32_t numberTemperature;
  float temperatures[MAXTEMPER];
  float devTemperatures[MAXTEMPER];

  // Indexed as histo[histogram][bin], with the bin below histoLength. Each histogram has its own
  // pointer, so do not assume that one follows another in memory.
  int32_t** histo;

 private:
  // Only declared here, which is enough because the methods below take it by pointer or reference;
  // its definition must come before any code that uses its members.
  struct Span;
  enum Asym { ASYMMETRY, ERROR_ASYMMETRY };

  bool valid_histo(int histo_num) const;
  bool valid_background(int bckgrd_start, int bckgrd_end) const;
  enum Allocation { ALLOCATED, NO_POINTERS, NO_COUNTS };
  Allocation allocate_histos();
  void free_histos();
  int fail(int code, const std::string& text);
  int fail_cleared(int code, const std::string& text);
  int check_bin_layout(const char* fileName, int data_records, int record_bins,
                       int records_per_histo);

  // The two span methods report failure through the bool and deliver the range through the
  // pointer, so use the span only after true. binned_array and binned_vector then accept either
  // kind of span, which keeps the choice of range apart from the choice of result type.
  bool from_t0_span(int histo_num, int binning, int offset, Span* span);
  bool good_bins_span(int histo_num, int binning, Span* span);
  double background_mean(int histo_num, int bckgrd_start, int bckgrd_end) const;
  double* binned_array(int histo_num, const Span& span, double background);
  std::vector<double> binned_vector(int histo_num, const Span& span, double background);
  // The length goes out through count because the returned raw pointer cannot carry it. The kind
  // argument lets values and errors share one routine.
  double* asymmetry_fromt0(Asym kind, int histo_num_1, int histo_num_2, double alpha, int binning,
                           int bckgrd_start_1, int bckgrd_end_1, int bckgrd_start_2,
                           int bckgrd_end_2, int offset, double y_offset, long long* count);
  double* asymmetry_goodbins(Asym kind, int histo_num_1, int histo_num_2, double alpha, int binning,
                             int bckgrd_start_1, int bckgrd_end_1, int bckgrd_start_2,
                             int bckgrd_end_2, long long* count);
};

#endif
