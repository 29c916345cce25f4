// The run-file class: PSI bin and MDU readers, accessors, Show and the binned computations.
#include "MuSR_td_PSI_bin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>

#include "byteio.h"
#include "getdata_common.h"
#include "psibinheader.h"

namespace {

// Copies at most n characters, stopping at a NUL, and terminates the copy.
void copy_text(char* dst, const void* src, int n) {
  const char* s = static_cast<const char*>(src);
  int i = 0;
  for (; i < n && s[i] != '\0'; ++i) dst[i] = s[i];
  dst[i] = '\0';
}

void set_blanks(char* dst, int n) {
  std::memset(dst, ' ', n);
  dst[n] = '\0';
}

// Opens the run file for binary reading; a FIFO (whose open would block) or a device (whose read
// may never end) is left unopened, and the stream failed as after a failed open.
void open_run_stream(std::ifstream& file, const char* fileName) {
  if (is_special_file(fileName))
    file.setstate(std::ios::failbit);
  else
    file.open(fileName, std::ios::binary);
}

bool read_exact(std::ifstream& file, void* dst, long long n) {
  file.read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
  return file.gcount() == n;
}

// Size of the open file, or -1; the stream is left at the start. Knowing it lets a reader refuse
// a count that the file cannot hold before it allocates room for it.
long long stream_size(std::ifstream& file) {
  file.seekg(0, std::ios::end);
  const long long size = static_cast<long long>(file.tellg());
  file.clear();
  file.seekg(0, std::ios::beg);
  return size;
}

std::string str(long long v) { return std::to_string(v); }

// Two's complement arithmetic, as the run files' 32-bit fields wrap, without signed overflow.
int32_t wrap(long long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// --- MDU layout ---------------------------------------------------------------------------------

enum {
  MDU_HEADER_SIZE = 512,
  MDU_TAG_SIZE = 60,
  MDU_TEXT_END = 496,  // texts of the file header end at the latest at the record sizes
};

struct MduFormat {
  const char* id;
  int tags;
  int settings_size;
  int statistic_size;
  const char* settings_name;
  const char* statistic_name;
  bool m3;
};

const MduFormat kMduFormats[] = {
    {"M3", 16, 1012, 200, "pTASettingsRec", "pTAStatisticRec", true},
    {"T4", 16, 1012, 200, "pTATDCSettingsRec", "pTATDCStatisticRec", false},
    {"T5", 32, 1972, 328, "pTATDC32SettingsRec", "pTATDC32StatisticRec", false},
};

const MduFormat* find_mdu_format(const char* id) {
  for (const MduFormat& f : kMduFormats)
    if (std::strcmp(f.id, id) == 0) return &f;
  return nullptr;
}

// Bin widths in microseconds, written as literals so each is the float nearest the exact figure.
bool mdu_bin_width(const MduFormat& format, int code, float* width) {
  static const int m3_codes[] = {6, 7, 8, 9, 10, 11};
  static const float m3_widths[] = {1.953125e-5f, 3.90625e-5f, 7.8125e-5f,
                                    1.5625e-4f,   3.125e-4f,   6.25e-4f};
  static const int tdc_codes[] = {25, 100, 200, 800};
  static const float tdc_widths[] = {2.44140625e-5f, 9.765625e-5f, 1.953125e-4f, 7.8125e-4f};
  const int* codes = format.m3 ? m3_codes : tdc_codes;
  const float* widths = format.m3 ? m3_widths : tdc_widths;
  const int n = format.m3 ? 6 : 4;
  for (int i = 0; i < n; ++i)
    if (codes[i] == code) {
      *width = widths[i];
      return true;
    }
  return false;
}

struct MduTag {
  char name[12];
  char type;
  int32_t first_bin, last_bin, t0, first_good, last_good;

  // Span of bins held in the file, in 64 bits so that no field pair can overflow it.
  long long bins() const { return static_cast<long long>(last_bin) - first_bin + 1; }
  bool is_histogram() const { return type == 'P' && bins() > 1; }
};

MduTag decode_mdu_tag(const unsigned char* p) {
  MduTag tag;
  copy_text(tag.name, p, 11);
  tag.type = static_cast<char>(p[12]);
  tag.first_bin = s32le(p + 40);
  tag.last_bin = s32le(p + 44);
  tag.t0 = s32le(p + 48);
  tag.first_good = s32le(p + 52);
  tag.last_good = s32le(p + 56);
  return tag;
}

// A text of the file header from offset up to its NUL, which lies before the record sizes.
std::string header_text(const unsigned char* header, int offset) {
  std::string text;
  for (int i = offset; i < MDU_TEXT_END && header[i] != '\0'; ++i)
    text += static_cast<char>(header[i]);
  return text;
}

// The values that "%f %f %f %f" stores; the end-of-input result counts as none.
int scan_four_floats(const std::string& text, float* v) {
  const int n = std::sscanf(text.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
  return n < 0 ? 0 : n;
}

// Each number is taken at the blank or NUL that follows it; after an unreadable piece the start
// stays put, so the same complaint repeats at every later blank.
void parse_selection_list(const std::string& list, bool* selected) {
  for (int i = 0; i < 32; ++i) selected[i] = false;
  size_t start = 0;
  const char* text = list.c_str();
  for (size_t i = 0; i <= list.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\0') continue;
    // "%d" rather than strtol: a number past the int range is taken as the int that "%d"
    // stores, and the warning shows that value.
    int v = 0;
    if (std::sscanf(text + start, "%d", &v) != 1) {
      std::cout << "error reading " << (text + start) << std::endl;
      continue;
    }
    start = i + 1;
    if (v >= 0 && v <= 31)
      selected[v] = true;
    else
      std::cout << "error " << v << " is out of range |0 - " << 31 << "|" << std::endl;
  }
}

}  // namespace

// --- lifecycle ----------------------------------------------------------------------------------

MuSR_td_PSI_bin::MuSR_td_PSI_bin() : histo(nullptr) { Clear(); }

MuSR_td_PSI_bin::~MuSR_td_PSI_bin() { Clear(); }

void MuSR_td_PSI_bin::free_histos() {
  if (histo == nullptr) return;
  for (int k = 0; k < numberHisto; ++k) {
    delete[] histo[k];
    histo[k] = nullptr;
  }
  delete[] histo;
  histo = nullptr;
}

// The counts of numberHisto histograms of histoLength bins; on failure nothing stays allocated.
MuSR_td_PSI_bin::Allocation MuSR_td_PSI_bin::allocate_histos() {
  histo = new (std::nothrow) int32_t*[numberHisto];
  if (histo == nullptr) return NO_POINTERS;
  for (int k = 0; k < numberHisto; ++k) histo[k] = nullptr;
  for (int k = 0; k < numberHisto; ++k) {
    histo[k] = new (std::nothrow) int32_t[histoLength];
    if (histo[k] == nullptr) {
      free_histos();
      return NO_COUNTS;
    }
  }
  return ALLOCATED;
}

int MuSR_td_PSI_bin::Clear() {
  free_histos();
  filename = "?";
  readOk = false;
  statusText.clear();
  std::strcpy(formatId, "??");
  runNumber = 0;
  set_blanks(sample, 10);
  set_blanks(temp, 10);
  set_blanks(field, 10);
  set_blanks(orient, 10);
  set_blanks(comment, 10);
  set_blanks(dateStart, 9);
  set_blanks(dateStop, 9);
  set_blanks(timeStart, 8);
  set_blanks(timeStop, 8);
  binWidth = 0.0f;
  numberHisto = 0;
  histoLength = 0;
  totalEvents = 0;
  defaultBinning = 1;
  for (int k = 0; k < MAXHISTO; ++k) {
    set_blanks(nameHisto[k], 11);
    eventsHisto[k] = 0;
    realT0[k] = 0.0f;
    t0[k] = 0;
    firstGood[k] = 0;
    lastGood[k] = 0;
  }
  numberScaler = 0;
  for (int j = 0; j < MAXSCALER; ++j) {
    set_blanks(scalersNames[j], 11);
    scalers[j] = 0;
  }
  numberTemperature = 0;
  for (int k = 0; k < MAXTEMPER; ++k) {
    temperatures[k] = 0.0f;
    devTemperatures[k] = 0.0f;
  }
  return 0;
}

int MuSR_td_PSI_bin::fail(int code, const std::string& text) {
  readOk = false;
  statusText = text;
  return code;
}

// Failures after the counts were allocated leave nothing of the file behind.
int MuSR_td_PSI_bin::fail_cleared(int code, const std::string& text) {
  Clear();
  return fail(code, text);
}

bool MuSR_td_PSI_bin::readingOK() const { return readOk; }
std::string MuSR_td_PSI_bin::ReadStatus() const { return statusText; }
std::string MuSR_td_PSI_bin::Filename() const { return filename; }
int MuSR_td_PSI_bin::tmax(int a, int b) { return a < b ? b : a; }
int MuSR_td_PSI_bin::tmin(int a, int b) { return a < b ? a : b; }

// --- format dispatch ----------------------------------------------------------------------------

int MuSR_td_PSI_bin::read(const char* fileName) {
  Clear();
  filename = fileName;
  std::ifstream file;
  open_run_stream(file, fileName);
  if (!file) return fail(RUN_OPEN_OR_HEADER, "ERROR Open " + filename + " failed!");
  char id[3];
  if (!read_exact(file, id, 2))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + filename + " header failed!");
  copy_text(formatId, id, 2);
  file.close();
  if (std::strcmp(formatId, "1N") == 0) return readbin(fileName);
  if (find_mdu_format(formatId) != nullptr) return readmdu(fileName);
  return fail(RUN_UNKNOWN_FORMAT, "ERROR Unknown file format in " + filename + "!");
}

// --- PSI bin ------------------------------------------------------------------------------------

// Refuses a header whose sizes would put histograms outside the data block or the object's
// arrays; the object is cleared but keeps the file name.
int MuSR_td_PSI_bin::check_bin_layout(const char* fileName, int data_records, int record_bins,
                                      int records_per_histo) {
  const std::string name = fileName;
  std::string why;
  const long long block = static_cast<long long>(data_records) * record_bins;
  const long long reach =
      static_cast<long long>(numberHisto - 1) * record_bins * records_per_histo + histoLength;
  if (numberHisto > MAXHISTO)
    why = str(numberHisto) + " histograms, more than " + str(MAXHISTO);
  else if (block * 4 > INT_MAX)
    why = "data block of " + str(data_records) + " records of " + str(record_bins) +
          " counts exceeds the int range";
  else if (reach > block)
    why = "histograms reach count " + str(reach) + " beyond the data block of " + str(block) +
          " counts";
  else
    return RUN_OK;
  Clear();
  filename = name;
  return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + ": " + why);
}

int MuSR_td_PSI_bin::readbin(const char* fileName) {
  Clear();
  filename = fileName;
  std::ifstream file;
  open_run_stream(file, fileName);
  if (!file) return fail(RUN_OPEN_OR_HEADER, "ERROR Open " + filename + " failed!");
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[PSIBIN_HEADER_SIZE]);
  if (!bytes) return fail(RUN_ALLOCATION, "ERROR Allocating buffer to read header failed!");
  if (!read_exact(file, bytes.get(), PSIBIN_HEADER_SIZE))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + filename + " header failed!");
  PsiBinHeader h;
  decode_psibin_header(bytes.get(), &h);
  bytes.reset();
  copy_text(formatId, h.format_id, 2);
  if (std::strcmp(formatId, "1N") != 0)
    return fail(RUN_UNKNOWN_FORMAT, "ERROR Unknown file format in " + filename + "!");

  runNumber = static_cast<int16_t>(h.run_number);
  // Sizes of 32768 and more would be negative as int16 and could not be honoured; taken as
  // unsigned words they agree with bingrab and the file reads.
  histoLength = h.histo_length;
  numberHisto = static_cast<int16_t>(h.histo_count);
  copy_text(sample, h.sample, 10);
  copy_text(temp, h.temp, 10);
  copy_text(field, h.field, 10);
  copy_text(orient, h.orient, 10);
  copy_text(comment, h.comment, 62);
  copy_text(dateStart, h.start_date, 9);
  copy_text(dateStop, h.stop_date, 9);
  copy_text(timeStart, h.start_time, 8);
  copy_text(timeStop, h.stop_time, 8);
  totalEvents = h.total_events;
  for (int i = 0; i < PSIBIN_MAX_HISTOS; ++i) {
    copy_text(nameHisto[i], h.histo_names[i], 4);
    eventsHisto[i] = h.events_per_histo[i];
    t0[i] = static_cast<int16_t>(h.t0_bins[i]);
    firstGood[i] = static_cast<int16_t>(h.first_good[i]);
    lastGood[i] = static_cast<int16_t>(h.last_good[i]);
    realT0[i] = h.real_t0[i];
  }
  numberScaler = 18;
  for (int i = 0; i < 6; ++i) {
    scalers[i] = h.scaler_values_0_5[i];
    copy_text(scalersNames[i], h.scaler_names_0_5[i], 4);
  }
  for (int i = 6; i < 18; ++i) {
    scalers[i] = h.scaler_values_6_17[i - 6];
    copy_text(scalersNames[i], h.scaler_names_6_17[i - 6], 4);
  }
  binWidth = h.bin_width_us;
  if (binWidth == 0.0f)
    binWidth =
        static_cast<float>(std::pow(2.0, static_cast<int16_t>(h.resolution_code)) * 7.8125e-5);
  defaultBinning = 1;
  numberTemperature = 4;
  for (int i = 0; i < 4; ++i) {
    temperatures[i] = h.temperatures[i];
    devTemperatures[i] = h.dev_temperatures[i];
  }

  const int data_records = h.data_records;
  const int record_bins = h.record_bins;
  const int records_per_histo = h.records_per_histo;
  if (static_cast<int16_t>(h.histos_per_record) != 1) {
    std::cout << "ERROR number of histograms/record not equals 1!"
              << " Required algorithm is not implemented!" << std::endl;
    return fail(RUN_MULTI_HISTO_RECORD,
                "ERROR Algorithm to read multiple histograms in one block - necessary to read " +
                    filename + " - is not implemented!");
  }
  if (numberHisto < 1) return fail(RUN_NO_HISTOGRAM, "ERROR Less than 1 histogram in " + filename);
  const int layout = check_bin_layout(fileName, data_records, record_bins, records_per_histo);
  if (layout != RUN_OK) return layout;

  if (allocate_histos() != ALLOCATED)
    return fail_cleared(RUN_ALLOCATION, "ERROR Allocating histo[] failed!");
  const long long data_bytes = static_cast<long long>(data_records) * record_bins * 4;
  const std::string data_failed = "ERROR Reading data in " + std::string(fileName) + " failed!";
  // A block the file cannot hold is a short read of it, whichever part is missing.
  if (stream_size(file) < PSIBIN_HEADER_SIZE + data_bytes)
    return fail_cleared(RUN_DATA_READ, data_failed);
  // Each histogram goes straight from the file into its array, past the padding of its last
  // record: a copy of the whole block would double the memory touched, which is what costs.
  const long long stride = static_cast<long long>(record_bins) * records_per_histo;
  for (int k = 0; k < numberHisto; ++k) {
    file.seekg(PSIBIN_HEADER_SIZE + 4 * k * stride, std::ios::beg);
    if (!read_exact(file, histo[k], 4LL * histoLength))
      return fail_cleared(RUN_DATA_READ, data_failed);
    counts_from_le(histo[k], histoLength);
  }
  statusText = "SUCCESS";
  readOk = true;
  return RUN_OK;
}

// --- MDU ----------------------------------------------------------------------------------------

int MuSR_td_PSI_bin::readmdu(const char* fileName) {
  Clear();
  filename = fileName;
  const std::string& name = filename;
  std::ifstream file;
  open_run_stream(file, fileName);
  if (!file) return fail(RUN_OPEN_OR_HEADER, "ERROR Open " + name + " failed!");
  const long long file_size = stream_size(file);
  unsigned char header[MDU_HEADER_SIZE];
  if (!read_exact(file, header, MDU_HEADER_SIZE))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " header failed!");
  copy_text(formatId, header, 2);
  const MduFormat* format = find_mdu_format(formatId);
  if (format == nullptr)
    return fail(RUN_UNKNOWN_FORMAT, "ERROR Unknown file format in " + name + "!");
  if (s32le(header + 496) != MDU_HEADER_SIZE)
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " incorrect pTAFileHeaderRec size");

  // The dates drop the century: characters 0-6 and 9-10 of "dd-MMM-yyyy".
  char date[10];
  copy_text(date, header + 2, 7);
  if (std::strlen(date) == 7) copy_text(date + 7, header + 2 + 9, 2);
  std::strcpy(dateStart, date);
  copy_text(date, header + 23, 7);
  if (std::strlen(date) == 7) copy_text(date + 7, header + 23 + 9, 2);
  std::strcpy(dateStop, date);
  copy_text(timeStart, header + 14, 8);
  copy_text(timeStop, header + 35, 8);
  runNumber = s32le(header + 44);
  copy_text(sample, header + 52, 10);
  copy_text(temp, header + 62, 10);
  copy_text(field, header + 72, 10);
  copy_text(orient, header + 82, 10);
  copy_text(comment, header + 93, 62);
  if (s32le(header + 504) != MDU_TAG_SIZE)
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " incorrect pTATagRec size");

  const int nd = scan_four_floats(header_text(header, 442), devTemperatures);
  for (int k = nd; k < MAXTEMPER; ++k) devTemperatures[k] = 0.0f;
  const int nt = scan_four_floats(header_text(header, 392), temperatures);
  for (int k = nt; k < MAXTEMPER; ++k) temperatures[k] = devTemperatures[k] = 0.0f;
  numberTemperature = nt;

  bool selected[32];
  parse_selection_list(header_text(header, 192), selected);

  if (s32le(header + 500) != format->settings_size)
    return fail(RUN_OPEN_OR_HEADER,
                "ERROR Reading " + name + " incorrect " + format->settings_name + " size");
  if (s32le(header + 508) != format->statistic_size)
    return fail(RUN_OPEN_OR_HEADER,
                "ERROR Reading " + name + " incorrect " + format->statistic_name + " size");
  std::vector<unsigned char> settings(format->settings_size);
  std::vector<unsigned char> statistics(format->statistic_size);
  if (!read_exact(file, settings.data(), format->settings_size))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " settings failed!");
  if (!read_exact(file, statistics.data(), format->statistic_size))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " statistics failed!");

  const int n_tags = format->tags;
  MduTag settings_tags[32];
  numberScaler = n_tags;
  for (int i = 0; i < n_tags; ++i) {
    settings_tags[i] = decode_mdu_tag(settings.data() + 52 + MDU_TAG_SIZE * i);
    std::strcpy(scalersNames[i], settings_tags[i].name);
    scalers[i] = s32le(statistics.data() + 56 + 4 * i);
  }
  const int resolution_code = s32le(settings.data() + 36);
  if (!mdu_bin_width(*format, resolution_code, &binWidth))
    return fail(RUN_OPEN_OR_HEADER, "ERROR " + name + " settings resolution code failed!");

  const int32_t binning_code = s32le(header + 176);
  int32_t binning = binning_code;
  if (format->m3) {
    const long long e = static_cast<long long>(binning_code) + 8 - resolution_code;
    // 2^31 and more has no int value to convert t0 and good bins with.
    if (e >= 31)
      return fail(RUN_OPEN_OR_HEADER, "ERROR " + name + " settings binning code failed!");
    binning = e > 0 ? (1 << e) : 1;
  }

  int counted = 0;
  long long length = 0;
  for (int k = 0; k < n_tags; ++k) {
    const MduTag& tag = settings_tags[k];
    if (!tag.is_histogram() || (format->m3 && !selected[k])) continue;
    if (tag.last_bin < 0)
      return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " settings tag " + str(k) +
                                          ": last bin " + str(tag.last_bin) + " is negative");
    if (counted == 0)
      length = static_cast<long long>(tag.last_bin) + 1;
    else if (static_cast<long long>(tag.last_bin) + 1 != length)
      std::cout << "Different histogram lengths!" << std::endl;
    ++counted;
  }
  // Bins before a histogram's first bin are zeros that the file does not hold; a histogram
  // longer than the file has words is not a run, and would only claim memory.
  if (counted > 0 && (file_size < 0 || length > file_size / 4))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " settings: histogram length " +
                                        str(length) + " exceeds the " + str(file_size / 4) +
                                        " counts the file can hold");
  if (counted * length * 4 > INT_MAX)
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " settings: " + str(counted) +
                                        " histograms of " + str(length) +
                                        " bins exceed the int range");
  numberHisto = counted;
  histoLength = static_cast<int32_t>(length);
  if (format->m3) {
    const int32_t declared = s32le(header + 188);
    if (numberHisto != declared)
      std::cout << "Number of found histos " << numberHisto << " and number in header " << declared
                << " differ!" << std::endl;
    if (histoLength > 0) --histoLength;
  }
  defaultBinning = binning;

  const Allocation allocation = allocate_histos();
  if (allocation == NO_POINTERS)
    return fail_cleared(RUN_ALLOCATION, "ERROR Allocating histo failed!");
  if (allocation == NO_COUNTS)
    return fail_cleared(RUN_ALLOCATION, "ERROR Allocating histo[] failed!");
  totalEvents = 0;
  for (int k = 0; k < numberHisto; ++k) eventsHisto[k] = 0;

  const std::string file_name = fileName;
  const std::string tag_failed = "ERROR Reading " + file_name + " tag failed!";
  const std::string hist_failed = "ERROR Reading " + file_name + " hist failed!";
  long long position = MDU_HEADER_SIZE + format->settings_size + format->statistic_size;
  std::vector<int32_t> counts;
  bool have_counts = false;
  int h = 0;
  for (int k = 0; k < n_tags; ++k) {
    unsigned char raw[MDU_TAG_SIZE];
    if (!read_exact(file, raw, MDU_TAG_SIZE)) return fail_cleared(RUN_DATA_READ, tag_failed);
    position += MDU_TAG_SIZE;
    const MduTag tag = decode_mdu_tag(raw);
    if (!tag.is_histogram()) continue;
    const long long n = tag.bins();
    // Counts the file cannot hold are a short read; refusing them first spares the allocation.
    if (file_size < 0 || n > (file_size - position) / 4)
      return fail_cleared(RUN_DATA_READ, hist_failed);
    if (!have_counts) {
      try {
        counts.resize(static_cast<size_t>(n));
      } catch (const std::bad_alloc&) {
        return fail_cleared(RUN_ALLOCATION, "ERROR Allocating histogram buffer failed!");
      }
      have_counts = true;
    }
    const std::string where = "ERROR Reading " + file_name + " tag " + str(k) + ": ";
    if (n > static_cast<long long>(counts.size()))
      return fail_cleared(RUN_DATA_READ,
                          where + str(n) + " counts exceed the buffer of " + str(counts.size()));
    if (!read_exact(file, counts.data(), 4 * n)) return fail_cleared(RUN_DATA_READ, hist_failed);
    position += 4 * n;
    counts_from_le(counts.data(), static_cast<size_t>(n));
    if (format->m3 && !selected[k]) continue;

    if (h >= numberHisto)
      return fail_cleared(RUN_DATA_READ, where + "more histogram tags than the " +
                                             str(numberHisto) + " of the settings record");
    if (tag.first_bin < 0)
      return fail_cleared(RUN_DATA_READ,
                          where + "first bin " + str(tag.first_bin) + " is negative");
    if (n < static_cast<long long>(histoLength) - tag.first_bin)
      return fail_cleared(RUN_DATA_READ, where + str(n) + " counts do not cover bins " +
                                             str(tag.first_bin) + " to " + str(histoLength - 1));
    copy_text(nameHisto[h], tag.name, 11);
    if (!selected[k] && std::strlen(nameHisto[h]) < 10) std::strcat(nameHisto[h], "**");
    t0[h] = wrap(static_cast<long long>(wrap_mul(wrap_add(tag.t0, 1), binning)) - 1);
    firstGood[h] = wrap(static_cast<long long>(wrap_mul(wrap_add(tag.first_good, 1), binning)) - 1);
    lastGood[h] = wrap_mul(tag.last_good, binning);
    int32_t* bins = histo[h];
    int32_t events = 0;
    for (int i = 0; i < histoLength; ++i) {
      bins[i] = i < tag.first_bin ? 0 : counts[i - tag.first_bin];
      if (i >= tag.first_bin && i >= firstGood[h] && i <= lastGood[h])
        events = wrap_add(events, bins[i]);
    }
    eventsHisto[h] = events;
    if (selected[k]) totalEvents = wrap_add(totalEvents, events);
    ++h;
  }
  if (h < numberHisto)
    return fail_cleared(RUN_DATA_READ, "ERROR Reading " + file_name + ": the data part holds " +
                                           str(h) + " of the " + str(numberHisto) +
                                           " histograms of the settings record");
  statusText = "SUCCESS";
  readOk = true;
  return RUN_OK;
}

// --- accessors ----------------------------------------------------------------------------------

int MuSR_td_PSI_bin::get_numberHisto_int() { return numberHisto; }
int MuSR_td_PSI_bin::get_histoLength_bin() { return histoLength; }
int MuSR_td_PSI_bin::get_numberScaler_int() { return numberScaler; }
int MuSR_td_PSI_bin::get_numberTemperature_int() { return numberTemperature; }
int MuSR_td_PSI_bin::get_runNumber_int() { return runNumber; }
long MuSR_td_PSI_bin::get_totalEvents_long() { return totalEvents; }
int MuSR_td_PSI_bin::get_default_binning() { return defaultBinning > 0 ? defaultBinning : 1; }
double MuSR_td_PSI_bin::get_binWidth_us() { return binWidth; }
double MuSR_td_PSI_bin::get_binWidth_ns() { return binWidth * 1000.0; }
double MuSR_td_PSI_bin::get_binWidth_ps() { return binWidth * 1000000.0; }

namespace {
bool in_range(int i, int n) { return i >= 0 && i < n; }
}  // namespace

int MuSR_td_PSI_bin::get_t0_int(int i) { return in_range(i, numberHisto) ? t0[i] : -1; }
double MuSR_td_PSI_bin::get_t0_double(int i) { return in_range(i, numberHisto) ? realT0[i] : -1.0; }
int MuSR_td_PSI_bin::get_firstGood_int(int i) {
  return in_range(i, numberHisto) ? firstGood[i] : -1;
}
int MuSR_td_PSI_bin::get_lastGood_int(int i) { return in_range(i, numberHisto) ? lastGood[i] : -1; }
long MuSR_td_PSI_bin::get_eventsHisto_long(int i) {
  return in_range(i, numberHisto) ? eventsHisto[i] : -1;
}
std::string MuSR_td_PSI_bin::get_nameHisto(int i) {
  return in_range(i, numberHisto) ? std::string(nameHisto[i]) : std::string();
}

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

int MuSR_td_PSI_bin::get_max_t0_int() {
  int m = 0;
  for (int k = 0; k < numberHisto; ++k) m = tmax(m, t0[k]);
  return m;
}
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
int MuSR_td_PSI_bin::get_min_lastGood_int() {
  int m = lastGood[0];
  for (int k = 1; k < numberHisto; ++k) m = tmin(m, lastGood[k]);
  return m;
}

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
int MuSR_td_PSI_bin::put_runNumber_int(int v) {
  if (v <= 0) return -1;
  runNumber = v;
  return 0;
}

namespace {
template <typename T, typename S>
std::vector<T> first_n(const S* values, int n) {
  return std::vector<T>(values, values + (n > 0 ? n : 0));
}
std::vector<std::string> first_n_texts(const char (*texts)[12], int n) {
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.emplace_back(texts[k]);
  return out;
}
}  // namespace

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
std::vector<std::string> MuSR_td_PSI_bin::get_timeStart_vector() { return {dateStart, timeStart}; }
std::vector<std::string> MuSR_td_PSI_bin::get_timeStop_vector() { return {dateStop, timeStop}; }

std::string MuSR_td_PSI_bin::get_sample() { return sample; }
std::string MuSR_td_PSI_bin::get_temp() { return temp; }
std::string MuSR_td_PSI_bin::get_field() { return field; }
std::string MuSR_td_PSI_bin::get_orient() { return orient; }
std::string MuSR_td_PSI_bin::get_comment() { return comment; }

int MuSR_td_PSI_bin::get_histo_int(int histo_num, int j) {
  if (!readOk || !in_range(histo_num, numberHisto) || !in_range(j, histoLength)) return 0;
  return histo[histo_num][j];
}
double MuSR_td_PSI_bin::get_histo(int histo_num, int j) { return get_histo_int(histo_num, j); }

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
  std::cout << "Default binning is      " << defaultBinning << std::endl;
  std::cout << "Total number of events is " << totalEvents << std::endl;
  for (int k = 0; k < numberHisto; ++k) {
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

// --- binned histograms --------------------------------------------------------------------------

// First bin, filled element count and array room of one binned family, in 64 bits so that no
// combination of stored bins and offsets can overflow.
struct MuSR_td_PSI_bin::Span {
  long long first;
  long long count;
  long long room;
  int binning;
};

bool MuSR_td_PSI_bin::valid_histo(int histo_num) const {
  return readOk && in_range(histo_num, numberHisto);
}

bool MuSR_td_PSI_bin::valid_background(int bckgrd_start, int bckgrd_end) const {
  return bckgrd_start >= 0 && bckgrd_start <= bckgrd_end && bckgrd_end < histoLength;
}

// Groups start at t0 + offset; a start before bin 0 would sum bins the histogram does not have.
bool MuSR_td_PSI_bin::from_t0_span(int histo_num, int binning, int offset, Span* span) {
  if (!valid_histo(histo_num) || binning <= 0) return false;
  const long long first = static_cast<long long>(get_t0_int(histo_num)) + offset;
  if (first < 0) return false;
  const long long bins = histoLength - first;
  *span = {first, bins / binning, (bins + 1) / binning, binning};
  return true;
}

// The half-open range firstGood .. lastGood - 1, which must lie inside the histogram.
bool MuSR_td_PSI_bin::good_bins_span(int histo_num, int binning, Span* span) {
  if (!valid_histo(histo_num) || binning <= 0) return false;
  const long long first = get_firstGood_int(histo_num);
  const long long last = get_lastGood_int(histo_num);
  const long long bins = last - first;
  if (first < 0 || (bins / binning > 0 && last > histoLength)) return false;
  *span = {first, bins / binning, (bins + 1) / binning, binning};
  return true;
}

double MuSR_td_PSI_bin::background_mean(int histo_num, int bckgrd_start, int bckgrd_end) const {
  double sum = 0.0;
  for (int k = bckgrd_start; k <= bckgrd_end; ++k) sum += histo[histo_num][k];
  return sum / static_cast<double>(bckgrd_end - bckgrd_start + 1);
}

// Subtracting a background of 0.0 leaves every count exactly as it is, so the plain families
// share this loop with their background-corrected twins.
double* MuSR_td_PSI_bin::binned_array(int histo_num, const Span& span, double background) {
  if (span.room < 0) return nullptr;
  double* out = new (std::nothrow) double[span.room];
  if (out == nullptr) return nullptr;
  const int32_t* bins = histo[histo_num];
  for (long long i = 0; i < span.count; ++i) {
    double sum = 0.0;
    for (int j = 0; j < span.binning; ++j)
      sum += bins[span.first + i * span.binning + j] - background;
    out[i] = sum;
  }
  return out;
}

std::vector<double> MuSR_td_PSI_bin::binned_vector(int histo_num, const Span& span,
                                                   double background) {
  std::vector<double> out;
  if (span.count <= 0) return out;
  out.assign(static_cast<size_t>(span.count), 0.0);
  const int32_t* bins = histo[histo_num];
  for (long long i = 0; i < span.count; ++i)
    for (int j = 0; j < span.binning; ++j)
      out[i] += bins[span.first + i * span.binning + j] - background;
  return out;
}

double* MuSR_td_PSI_bin::get_histo_array(int histo_num, int binning) {
  if (!valid_histo(histo_num) || binning <= 0) return nullptr;
  const Span span{0, histoLength / binning, histoLength / binning, binning};
  return binned_array(histo_num, span, 0.0);
}

std::vector<double> MuSR_td_PSI_bin::get_histo_vector(int histo_num, int binning) {
  if (!valid_histo(histo_num) || binning <= 0) return {};
  const Span span{0, histoLength / binning, histoLength / binning, binning};
  return binned_vector(histo_num, span, 0.0);
}

std::vector<double> MuSR_td_PSI_bin::get_histo_vector_no0(int histo_num, int binning) {
  std::vector<double> out = get_histo_vector(histo_num, binning);
  for (double& v : out)
    if (v < 0.5) v = 0.1;
  return out;
}

int* MuSR_td_PSI_bin::get_histo_array_int(int histo_num) {
  if (!valid_histo(histo_num)) return nullptr;
  int* out = new (std::nothrow) int[histoLength];
  if (out != nullptr) std::memcpy(out, histo[histo_num], sizeof(int) * histoLength);
  return out;
}

double* MuSR_td_PSI_bin::get_histo_fromt0_array(int histo_num, int binning, int offset) {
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
  if (!from_t0_span(histo_num, binning, offset, &span) ||
      !valid_background(bckgrd_start, bckgrd_end))
    return {};
  return binned_vector(histo_num, span, background_mean(histo_num, bckgrd_start, bckgrd_end));
}

double* MuSR_td_PSI_bin::get_histo_goodBins_minus_bckgrd_array(int histo_num, int bckgrd_start,
                                                               int bckgrd_end, int binning) {
  Span span;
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

double asymmetry(double f, double b, double alpha) {
  const double w = alpha * b;
  return (f - w) / (f + w);
}

double asymmetry_error(double f, double b, double alpha) {
  if (f < 0.5 || b < 0.5) return 1.0;
  const double sum = alpha * b + f;
  return 2.0 * alpha * std::sqrt(f * b * (f + b)) / (sum * sum);
}

// The two intermediate histograms, released on every path.
struct Pair {
  double* f = nullptr;
  double* b = nullptr;
  ~Pair() {
    delete[] f;
    delete[] b;
  }
};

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
  long long n;
  return asymmetry_fromt0(ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                          bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, offset, y_offset, &n);
}

std::vector<double> MuSR_td_PSI_bin::get_asymmetry_vector(int histo_num_1, int histo_num_2,
                                                          double alpha, int binning,
                                                          int bckgrd_start_1, int bckgrd_end_1,
                                                          int bckgrd_start_2, int bckgrd_end_2,
                                                          int offset, double y_offset) {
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
  const long long n = (std::min(range_1, range_2) + 1) / binning;
  const long long d = std::max(first_1 - t0_1, first_2 - t0_2);
  if (n < 0 || d < 0) return nullptr;
  const long long start = (d + binning - 1) / binning;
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
  long long n;
  return asymmetry_goodbins(ASYMMETRY, histo_num_1, histo_num_2, alpha, binning, bckgrd_start_1,
                            bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, &n);
}

std::vector<double> MuSR_td_PSI_bin::get_asymmetry_goodBins_vector(
    int histo_num_1, int histo_num_2, double alpha, int binning, int bckgrd_start_1,
    int bckgrd_end_1, int bckgrd_start_2, int bckgrd_end_2) {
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
  long long n;
  double* a = asymmetry_goodbins(ERROR_ASYMMETRY, histo_num_1, histo_num_2, alpha, binning,
                                 bckgrd_start_1, bckgrd_end_1, bckgrd_start_2, bckgrd_end_2, &n);
  return vector_of(a, n);
}
