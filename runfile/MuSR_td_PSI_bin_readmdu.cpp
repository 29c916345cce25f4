// The run-file class's MDU reader: the three formats' layouts and readmdu.
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

#include "MuSR_td_PSI_bin.h"
#include "MuSR_td_PSI_bin_internal.h"
#include "byteio.h"

using runfile::copy_text;
using runfile::find_mdu_format;
using runfile::MduFormat;
using runfile::open_run_stream;
using runfile::read_exact;
using runfile::str;
using runfile::stream_size;

namespace {

// Two's complement arithmetic, as the run files' 32-bit fields wrap, without signed overflow.
int32_t wrap(long long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace

// --- MDU layout ---------------------------------------------------------------------------------

namespace runfile {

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

}  // namespace runfile

namespace {

enum {
  MDU_HEADER_SIZE = 512,
  MDU_TAG_SIZE = 60,
  MDU_TEXT_END = 496,  // texts of the file header end at the latest at the record sizes
};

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
