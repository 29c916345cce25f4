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

constexpr MduFormat kMduFormats[] = {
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
  MDU_TEXT_END = 496,      // texts of the file header end at the latest at the record sizes
  MDU_SETTINGS_TAGS = 52,  // the settings record's tags, MDU_TAG_SIZE bytes each
  MDU_SCALER_VALUES = 56,  // the statistics record's scaler values, one int32 per tag
  MDU_SMALLEST_SETTINGS = 1012,
  MDU_SMALLEST_STATISTIC = 200,
};

// Each format's records hold its tags and scalers: the reads of both are bounded by the cursor, and
// this says they are never refused for a record of the size the format checks.
constexpr bool records_hold_their_tags() {
  for (const MduFormat& f : runfile::kMduFormats)
    if (f.settings_size != MDU_SETTINGS_TAGS + MDU_TAG_SIZE * f.tags ||
        MDU_SCALER_VALUES + 4 * f.tags > f.statistic_size || f.tags > 32 ||
        f.settings_size < MDU_SMALLEST_SETTINGS || f.statistic_size < MDU_SMALLEST_STATISTIC)
      return false;
  return true;
}
static_assert(records_hold_their_tags(), "an MDU format's records do not hold its tags");

// pTAFileHeaderRec: the fields the reader uses. The NUL-terminated texts may run on past their
// fields to the record sizes, so each is taken up to there.
template <typename T, size_t Offset>
using MduHeaderField = RecordField<MDU_HEADER_SIZE, T, Offset>;
namespace mdu_header {
constexpr MduHeaderField<char[2], 0> format_id{};
constexpr MduHeaderField<char[11], 2> start_date{};
constexpr MduHeaderField<char[8], 14> start_time{};
constexpr MduHeaderField<char[11], 23> stop_date{};
constexpr MduHeaderField<char[8], 35> stop_time{};
constexpr MduHeaderField<int32_t, 44> run_number{};
constexpr MduHeaderField<char[10], 52> sample{};
constexpr MduHeaderField<char[10], 62> temp{};
constexpr MduHeaderField<char[10], 72> field{};
constexpr MduHeaderField<char[10], 82> orient{};
constexpr MduHeaderField<char[62], 93> comment{};
constexpr MduHeaderField<int32_t, 176> binning_code{};
constexpr MduHeaderField<int32_t, 188> histo_count{};
constexpr MduHeaderField<char[MDU_TEXT_END - 192], 192> selection_list{};
constexpr MduHeaderField<char[MDU_TEXT_END - 392], 392> temperatures_text{};
constexpr MduHeaderField<char[MDU_TEXT_END - 442], 442> dev_temperatures_text{};
constexpr MduHeaderField<int32_t, MDU_TEXT_END> file_header_rec_size{};
constexpr MduHeaderField<int32_t, 500> settings_rec_size{};
constexpr MduHeaderField<int32_t, 504> tag_rec_size{};
constexpr MduHeaderField<int32_t, 508> statistic_rec_size{};
}  // namespace mdu_header

struct MduFileHeader {
  char format_id[2];
  char start_date[11];
  char start_time[8];
  char stop_date[11];
  char stop_time[8];
  int32_t run_number;
  char sample[10];
  char temp[10];
  char field[10];
  char orient[10];
  char comment[62];
  int32_t binning_code;
  int32_t histo_count;
  char selection_list[MDU_TEXT_END - 192];
  char temperatures_text[MDU_TEXT_END - 392];
  char dev_temperatures_text[MDU_TEXT_END - 442];
  int32_t file_header_rec_size;
  int32_t settings_rec_size;
  int32_t tag_rec_size;
  int32_t statistic_rec_size;
};

#define MDU_READ(name) read_field(bytes, mdu_header::name, &h->name)

bool decode_mdu_file_header(const ByteCursor& bytes, MduFileHeader* h) {
  return MDU_READ(format_id) && MDU_READ(start_date) && MDU_READ(start_time) &&
         MDU_READ(stop_date) && MDU_READ(stop_time) && MDU_READ(run_number) && MDU_READ(sample) &&
         MDU_READ(temp) && MDU_READ(field) && MDU_READ(orient) && MDU_READ(comment) &&
         MDU_READ(binning_code) && MDU_READ(histo_count) && MDU_READ(selection_list) &&
         MDU_READ(temperatures_text) && MDU_READ(dev_temperatures_text) &&
         MDU_READ(file_header_rec_size) && MDU_READ(settings_rec_size) && MDU_READ(tag_rec_size) &&
         MDU_READ(statistic_rec_size);
}

#undef MDU_READ

// The settings record's one field besides its tags (same place in every format).
constexpr RecordField<MDU_SMALLEST_SETTINGS, int32_t, 36> mdu_resolution_code{};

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

// pTATagRec, in the settings record and in the data part.
template <typename T, size_t Offset>
using MduTagField = RecordField<MDU_TAG_SIZE, T, Offset>;
namespace mdu_tag {
constexpr MduTagField<char[11], 0> tag_name{};  // of 12 characters, the first 11 are used
constexpr MduTagField<char, 12> tag_type{};
constexpr MduTagField<int32_t, 40> first_bin{};
constexpr MduTagField<int32_t, 44> last_bin{};
constexpr MduTagField<int32_t, 48> t0{};
constexpr MduTagField<int32_t, 52> first_good{};
constexpr MduTagField<int32_t, 56> last_good{};
}  // namespace mdu_tag

// False when the record is shorter than a tag.
bool decode_mdu_tag(const ByteCursor& record, MduTag* tag) {
  char name[11];
  if (!read_field(record, mdu_tag::tag_name, &name) ||
      !read_field(record, mdu_tag::tag_type, &tag->type) ||
      !read_field(record, mdu_tag::first_bin, &tag->first_bin) ||
      !read_field(record, mdu_tag::last_bin, &tag->last_bin) ||
      !read_field(record, mdu_tag::t0, &tag->t0) ||
      !read_field(record, mdu_tag::first_good, &tag->first_good) ||
      !read_field(record, mdu_tag::last_good, &tag->last_good))
    return false;
  copy_text(tag->name, name, 11);
  return true;
}

// Tag i of the settings record; false when the record is too short for it.
bool settings_tag(ByteCursor settings, int i, MduTag* tag) {
  ByteCursor record(nullptr, 0);
  return settings.seek(MDU_SETTINGS_TAGS + static_cast<size_t>(MDU_TAG_SIZE) * i) &&
         settings.window(MDU_TAG_SIZE, &record) && decode_mdu_tag(record, tag);
}

// Scaler value i of the statistics record; false when the record is too short for it.
bool scaler_value(ByteCursor statistics, int i, int32_t* value) {
  return statistics.seek(MDU_SCALER_VALUES + 4 * static_cast<size_t>(i)) && statistics.s32le(value);
}

// A text of the file header up to its NUL; the field ends at the record sizes at the latest.
template <size_t N>
std::string header_text(const char (&text)[N]) {
  size_t n = 0;
  while (n < N && text[n] != '\0') ++n;
  return std::string(text, n);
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
  runfile::RunFile file = open_run_stream(fileName);
  if (!file) return fail(RUN_OPEN_OR_HEADER, "ERROR Open " + name + " failed!");
  const long long file_size = stream_size(file.get());
  unsigned char bytes[MDU_HEADER_SIZE];
  MduFileHeader header;
  if (!read_exact(file.get(), bytes, sizeof bytes) ||
      !decode_mdu_file_header(ByteCursor(bytes, sizeof bytes), &header))
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " header failed!");
  copy_text(formatId, header.format_id, 2);
  const MduFormat* format = find_mdu_format(formatId);
  if (format == nullptr)
    return fail(RUN_UNKNOWN_FORMAT, "ERROR Unknown file format in " + name + "!");
  if (header.file_header_rec_size != MDU_HEADER_SIZE)
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " incorrect pTAFileHeaderRec size");

  // The dates drop the century: characters 0-6 and 9-10 of "dd-MMM-yyyy".
  char date[10];
  copy_text(date, header.start_date, 7);
  if (std::strlen(date) == 7) copy_text(date + 7, header.start_date + 9, 2);
  std::strcpy(dateStart, date);
  copy_text(date, header.stop_date, 7);
  if (std::strlen(date) == 7) copy_text(date + 7, header.stop_date + 9, 2);
  std::strcpy(dateStop, date);
  copy_text(timeStart, header.start_time, 8);
  copy_text(timeStop, header.stop_time, 8);
  runNumber = header.run_number;
  copy_text(sample, header.sample, 10);
  copy_text(temp, header.temp, 10);
  copy_text(field, header.field, 10);
  copy_text(orient, header.orient, 10);
  copy_text(comment, header.comment, 62);
  if (header.tag_rec_size != MDU_TAG_SIZE)
    return fail(RUN_OPEN_OR_HEADER, "ERROR Reading " + name + " incorrect pTATagRec size");

  const int nd = scan_four_floats(header_text(header.dev_temperatures_text), devTemperatures);
  for (int k = nd; k < MAXTEMPER; ++k) devTemperatures[k] = 0.0f;
  const int nt = scan_four_floats(header_text(header.temperatures_text), temperatures);
  for (int k = nt; k < MAXTEMPER; ++k) temperatures[k] = devTemperatures[k] = 0.0f;
  numberTemperature = nt;

  bool selected[32];
  parse_selection_list(header_text(header.selection_list), selected);

  if (header.settings_rec_size != format->settings_size)
    return fail(RUN_OPEN_OR_HEADER,
                "ERROR Reading " + name + " incorrect " + format->settings_name + " size");
  if (header.statistic_rec_size != format->statistic_size)
    return fail(RUN_OPEN_OR_HEADER,
                "ERROR Reading " + name + " incorrect " + format->statistic_name + " size");
  std::vector<unsigned char> settings(format->settings_size);
  std::vector<unsigned char> statistics(format->statistic_size);
  const std::string settings_failed = "ERROR Reading " + name + " settings failed!";
  const std::string statistics_failed = "ERROR Reading " + name + " statistics failed!";
  if (!read_exact(file.get(), settings.data(), settings.size()))
    return fail(RUN_OPEN_OR_HEADER, settings_failed);
  if (!read_exact(file.get(), statistics.data(), statistics.size()))
    return fail(RUN_OPEN_OR_HEADER, statistics_failed);
  const ByteCursor settings_record(settings.data(), settings.size());
  const ByteCursor statistics_record(statistics.data(), statistics.size());

  const int n_tags = format->tags;
  MduTag settings_tags[32];
  numberScaler = n_tags;
  for (int i = 0; i < n_tags; ++i) {
    if (!settings_tag(settings_record, i, &settings_tags[i]))
      return fail(RUN_OPEN_OR_HEADER, settings_failed);
    std::strcpy(scalersNames[i], settings_tags[i].name);
    if (!scaler_value(statistics_record, i, &scalers[i]))
      return fail(RUN_OPEN_OR_HEADER, statistics_failed);
  }
  int32_t resolution_code = 0;
  if (!read_field(settings_record, mdu_resolution_code, &resolution_code))
    return fail(RUN_OPEN_OR_HEADER, settings_failed);
  if (!mdu_bin_width(*format, resolution_code, &binWidth))
    return fail(RUN_OPEN_OR_HEADER, "ERROR " + name + " settings resolution code failed!");

  const int32_t binning_code = header.binning_code;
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
    const int32_t declared = header.histo_count;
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
    MduTag tag;
    if (!read_exact(file.get(), raw, sizeof raw) ||
        !decode_mdu_tag(ByteCursor(raw, sizeof raw), &tag))
      return fail_cleared(RUN_DATA_READ, tag_failed);
    position += MDU_TAG_SIZE;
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
    if (!read_exact(file.get(), counts.data(), 4 * static_cast<size_t>(n)))
      return fail_cleared(RUN_DATA_READ, hist_failed);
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
