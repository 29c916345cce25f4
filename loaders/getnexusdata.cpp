// NeXus muon files of the EMU/MUSR and RIKEN layouts, read through libNeXus for nexgrab.
#include "getnexusdata.h"

#include <hdf5.h>
#include <napi.h>
#include <sys/stat.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "getdata_common.h"
#include "mex.h"

extern const char* const area_switch_key[2] = {"stop_time", "end_time"};

namespace {

const char* const month[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// libNeXus reports its own troubles on stderr; the user is to see only the reader's lines.
void quiet_nexus_error(void*, char*) {}

// ---- Data set information -----------------------------------------------------------------------

// A variable-length string, or an array of more than one string.
bool hdf5_text_overruns(hid_t dataset) {
  const hid_t type = H5Dget_type(dataset);
  if (type < 0) return true;
  bool overruns = false;
  if (H5Tget_class(type) == H5T_STRING) {
    const hid_t space = H5Dget_space(dataset);
    overruns =
        H5Tis_variable_str(type) != 0 || space < 0 || H5Sget_simple_extent_npoints(space) > 1;
    if (space >= 0) H5Sclose(space);
  }
  H5Tclose(type);
  return overruns;
}

// libNeXus reads an HDF5 text data set into a buffer sized from the first dimension it reports,
// inside NXgetinfo already; for a variable-length string or an array of strings that dimension is
// not the text's length and the read runs past the buffer. So HDF5 itself is asked first about the
// HDF5 data sets held open, which during a read is the one data set libNeXus has open (none for an
// HDF4 file).
bool open_data_is_safe_for_nexus() {
  const ssize_t count = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_DATASET);
  if (count <= 0) return true;
  std::vector<hid_t> ids(static_cast<size_t>(count));
  const ssize_t listed = H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_DATASET, ids.size(), ids.data());
  for (ssize_t i = 0; i < listed; ++i)
    if (hdf5_text_overruns(ids[i])) return false;
  return true;
}

// NXgetinfo of the open data set, failing (0) for a data set libNeXus cannot describe safely.
int get_info(NXhandle handle, int* rank, int* dims, int* type) {
  if (!open_data_is_safe_for_nexus()) return 0;
  return NXgetinfo(handle, rank, dims, type);
}

// ---- Search and open, among the entries of the open group ----------------------------------

int __NXopennextdata(NXhandle handle, const char* name) {
  NXname entry, nxclass;
  int type;
  for (;;) {
    const int status = NXgetnextentry(handle, entry, nxclass, &type);
    if (status != NX_OK) return status;
    if (std::strncmp(nxclass, "SDS", 3) == 0 && std::strcmp(entry, name) == 0)
      return NXopendata(handle, name);
  }
}

int __NXopenfirstdata(NXhandle handle, const char* name) {
  if (NXinitgroupdir(handle) != NX_OK) return 0;
  return __NXopennextdata(handle, name);
}

int __NXopennextgroup(NXhandle handle, const char* name, const char* group_class) {
  NXname entry, nxclass;
  int type;
  for (;;) {
    const int status = NXgetnextentry(handle, entry, nxclass, &type);
    if (status != NX_OK) return status;
    if (std::strcmp(nxclass, group_class) == 0 && std::strcmp(entry, name) == 0)
      return NXopengroup(handle, name, group_class);
  }
}

int __NXopenfirstgroup(NXhandle handle, const char* name, const char* group_class) {
  if (NXinitgroupdir(handle) != NX_OK) return 0;
  return __NXopennextgroup(handle, name, group_class);
}

// ---- Texts ------------------------------------------------------------------------------------

// Texts are read into scratch with room to spare, so that a library that adds a terminator cannot
// write past the caller's field.
const int kTextScratch = 256;

// Length of a character data set of rank 0 or 1, or -1 when the open data set is no such text.
long long text_length(NXhandle handle) {
  int rank = 0, type = 0;
  int dims[NX_MAXRANK] = {0};
  if (get_info(handle, &rank, dims, &type) == 0) return -1;
  if (type != NX_CHAR || rank > 1 || rank < 0) return -1;
  return rank == 0 ? 1 : static_cast<unsigned int>(dims[0]);
}

// The open text data set into dst as a terminated string of at most 127 characters.
int __NXreadstring(NXhandle handle, char* dst) {
  const long long length = text_length(handle);
  if (length < 0 || length > 127) return 0;
  char scratch[kTextScratch];
  if (NXgetdata(handle, scratch) == 0) return 0;
  std::memcpy(dst, scratch, static_cast<size_t>(length));
  dst[length] = '\0';
  return 1;
}

// The open text data set as a field of n characters, blank-padded or cut; the status of the read.
int __NXreadf77char(NXhandle handle, char* dst, int n) {
  const long long length = text_length(handle);
  if (length < 0) return 0;
  int status = 0;
  int placed = n;
  if (length <= 128) {
    char scratch[kTextScratch];
    status = NXgetdata(handle, scratch);
    if (length <= n) {
      placed = static_cast<int>(length);
      if (status == NX_OK) {
        std::memcpy(dst, scratch, static_cast<size_t>(length));
        blankchar(dst, placed, n);
      }
    } else if (status == NX_OK) {
      std::memcpy(dst, scratch, static_cast<size_t>(n));
    }
  }
  // A text stored with its terminator still gives a clean blank-padded field.
  if (status == NX_OK && placed > 0 && dst[placed - 1] == '\0') dst[placed - 1] = ' ';
  return status;
}

// ---- Attributes -------------------------------------------------------------------------------

// Status for an attribute found by name and type that holds more values than the caller's room.
const int kAttributeTooLong = -2;

long long element_count(int rank, const int* dims) {
  long long count = 1;
  for (int i = 0; i < rank; ++i) {
    if (dims[i] < 0) return -1;
    if (dims[i] != 0 && count > (1LL << 40) / dims[i]) return -1;
    count *= dims[i];
  }
  return count;
}

// Goes on through the attribute listing of the open data set to the next attribute of that name and
// type and reads it. NXgetnextattra is the listing call: it also lists array attributes (which the
// old NXgetnextattr stops at on HDF5 files) and tells their size, which is checked against the
// caller's room before the read; *found_values (when asked for) gets its number of values.
int __NXfindattr(NXhandle handle, const char* name, void* value, int* length, int* type,
                 long long* found_values = nullptr) {
  NXname attribute;
  int rank = 0, attribute_type = 0;
  int dims[NX_MAXRANK] = {0};
  for (;;) {
    const int status = NXgetnextattra(handle, attribute, &rank, dims, &attribute_type);
    if (status != NX_OK) return status;
    if (std::strcmp(attribute, name) == 0 && attribute_type == *type) break;
  }
  const long long values = element_count(rank, dims);
  if (found_values != nullptr) *found_values = values;
  if (*type != NX_CHAR && (values < 0 || values > *length)) return kAttributeTooLong;
  return NXgetattr(handle, name, value, length, type);
}

// The "units" text of the open data set, terminated, into dst of 128 bytes.
int __NXgetstringattr(NXhandle handle, char* dst) {
  int length = 127;
  int type = NX_CHAR;
  if (NXinitattrdir(handle) != NX_OK) return 0;
  char scratch[kTextScratch];
  const int status = __NXfindattr(handle, "units", scratch, &length, &type);
  if (status != NX_OK) return status;
  if (length < 0) length = 0;
  if (length > 127) length = 127;
  std::memcpy(dst, scratch, static_cast<size_t>(length));
  dst[length] = '\0';
  return 1;
}

// ---- Open groups and data sets of one layout read ---------------------------------------------

// What a layout read has opened below "run", so that every exit closes exactly that.
struct OpenTrail {
  NXhandle handle;
  bool data_open = false;
  int groups = 0;

  bool first_data(const char* name) { return opened_data(__NXopenfirstdata(handle, name)); }
  bool next_data(const char* name) { return opened_data(__NXopennextdata(handle, name)); }
  bool first_group(const char* name, const char* nxclass) {
    if (__NXopenfirstgroup(handle, name, nxclass) != NX_OK) return false;
    ++groups;
    return true;
  }
  void close_data() {
    if (data_open) NXclosedata(handle);
    data_open = false;
  }
  void close_group() {
    close_data();
    if (groups > 0) {
      NXclosegroup(handle);
      --groups;
    }
  }
  void close_all() {
    while (groups > 0) close_group();
    close_data();
  }

 private:
  bool opened_data(int status) {
    data_open = status == NX_OK;
    return data_open;
  }
};

// ---- Single values ----------------------------------------------------------------------------

size_t numeric_size(int type) {
  switch (type) {
    case NX_INT8:
    case NX_UINT8:
      return 1;
    case NX_INT16:
    case NX_UINT16:
      return 2;
    case NX_INT32:
    case NX_UINT32:
    case NX_FLOAT32:
      return 4;
    case NX_INT64:
    case NX_UINT64:
    case NX_FLOAT64:
      return 8;
    default:
      return 0;
  }
}

double numeric_value(const unsigned char* raw, int type) {
  switch (type) {
#define MUSR_NX_VALUE(code, ctype)  \
  case code: {                      \
    ctype v;                        \
    std::memcpy(&v, raw, sizeof v); \
    return static_cast<double>(v);  \
  }
    MUSR_NX_VALUE(NX_INT8, int8_t)
    MUSR_NX_VALUE(NX_UINT8, uint8_t)
    MUSR_NX_VALUE(NX_INT16, int16_t)
    MUSR_NX_VALUE(NX_UINT16, uint16_t)
    MUSR_NX_VALUE(NX_INT32, int32_t)
    MUSR_NX_VALUE(NX_UINT32, uint32_t)
    MUSR_NX_VALUE(NX_INT64, int64_t)
    MUSR_NX_VALUE(NX_UINT64, uint64_t)
    MUSR_NX_VALUE(NX_FLOAT32, float)
    MUSR_NX_VALUE(NX_FLOAT64, double)
#undef MUSR_NX_VALUE
    default:
      return 0.0;
  }
}

// Reads the one number of the open data set, whatever its numeric type; false after a failed read
// (nothing printed) or a refusal (its reason printed).
bool read_single_number(NXhandle handle, const char* name, double* value) {
  int rank = 0, type = 0;
  int dims[NX_MAXRANK] = {0};
  const bool safe = open_data_is_safe_for_nexus();
  if (safe && NXgetinfo(handle, &rank, dims, &type) != NX_OK) return false;
  if (!safe || type == NX_CHAR) {
    mexPrintf("Unsupported \"%s\" data section: text where a number belongs\n", name);
    return false;
  }
  const size_t size = numeric_size(type);
  if (size == 0) {
    mexPrintf("Unsupported \"%s\" data section: data type %d is not a number\n", name, type);
    return false;
  }
  const long long values = element_count(rank, dims);
  if (values != 1) {
    mexPrintf("Unsupported \"%s\" data section: %lld values where one belongs\n", name, values);
    return false;
  }
  alignas(8) unsigned char raw[8] = {0};
  if (NXgetdata(handle, raw) == 0) return false;
  *value = numeric_value(raw, type);
  return true;
}

bool read_single_float(NXhandle handle, const char* name, float* out) {
  double value;
  if (!read_single_number(handle, name, &value)) return false;
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    mexPrintf("Unsupported \"%s\" data section: %g does not fit a 32-bit float\n", name, value);
    return false;
  }
  *out = static_cast<float>(value);
  return true;
}

bool read_single_int(NXhandle handle, const char* name, int32_t* out) {
  double value;
  if (!read_single_number(handle, name, &value)) return false;
  if (!(value >= INT32_MIN && value <= INT32_MAX) || value != std::trunc(value)) {
    mexPrintf("Unsupported \"%s\" data section: %g is not a 32-bit integer\n", name, value);
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

// ---- Header columns ---------------------------------------------------------------------------

// First letter of the open data set's "units", upper-cased; a blank when there is none.
char unit_letter(NXhandle handle) {
  char units[128];
  if (__NXgetstringattr(handle, units) != NX_OK) return ' ';
  const char c = units[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value printed with format (at least width characters), cut to width, and its unit letter.
void put_value_and_unit(char* at, int width, const char* format, float value, char unit) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  std::memcpy(at, text, static_cast<size_t>(width));
  at[width] = unit;
}

// Reads one float data set (the trail's open one) into a summary field with its unit letter.
bool read_summary_value(OpenTrail& trail, const char* name, char* at, int width,
                        const char* format) {
  if (!trail.next_data(name)) return false;
  float value;
  if (!read_single_float(trail.handle, name, &value)) return false;
  put_value_and_unit(at, width, format, value, unit_letter(trail.handle));
  trail.close_data();
  return true;
}

// ---- Steps shared by both layouts -------------------------------------------------------------

bool read_run_time(OpenTrail& trail, const char* name, char* date, char* time) {
  if (!trail.next_data(name)) return false;
  char text[128];
  if (__NXreadstring(trail.handle, text) != 1) return false;
  // A text that does not convert leaves blank rows, not whatever the rows held before.
  std::memset(date, ' ', 9);
  std::memset(time, ' ', 8);
  decode_date(text, date, time);
  date[9] = '\0';
  time[8] = '\0';
  trail.close_data();
  return true;
}

// "notes", "start_time" and the layout's stop key, in this order, in "run".
bool read_run_texts(OpenTrail& trail, char* head, const char* stop_key) {
  if (!trail.first_data("notes")) return false;
  char* comment = head_row(head, 1);
  if (__NXreadf77char(trail.handle, comment, 62) != 1) return false;
  comment[62] = '\0';
  trail.close_data();
  return read_run_time(trail, "start_time", head_row(head, 2), head_row(head, 3)) &&
         read_run_time(trail, stop_key, head_row(head, 4), head_row(head, 5));
}

// Sample name into the first name_width columns, temperature and field after it.
bool read_sample(OpenTrail& trail, char* summary, const char* sample_class, int name_width,
                 const char* temperature, const char* field) {
  if (!trail.first_group("sample", sample_class)) return false;
  if (!trail.first_data("name")) return false;
  if (__NXreadf77char(trail.handle, summary, name_width) == 0) return false;
  trail.close_data();
  if (!read_summary_value(trail, temperature, summary + 20, 6, "%6g")) return false;
  if (!read_summary_value(trail, field, summary + 27, 7, "%7g")) return false;
  blankchar(summary, 35, 40);
  summary[40] = '\0';
  return true;
}

// Checks the histogram shape against the limit; prints the limit line when it is exceeded.
bool counts_within_limit(long long histo_count, long long histo_length) {
  // Shapes of rank 3 can multiply past 64 bits; such a product is shown as the largest one.
  long long total;
  if (__builtin_mul_overflow(histo_count, histo_length, &total)) total = LLONG_MAX;
  if (histo_count < 0 || histo_length < 0 || total > kMaxCounts) {
    mexPrintf(
        "Unsupported data format: %lld hystograms %lld channels each, total = %lld, max number "
        "allowed is %d\n",
        histo_count, histo_length, total, kMaxCounts);
    return false;
  }
  return true;
}

// Reserves the counts in the store and reads the open "counts" into them, after checking that the
// data set holds exactly histo_count x histo_length 32-bit integers.
bool read_counts(OpenTrail& trail, HistoInfo* info, CountStore* store) {
  const long long total = static_cast<long long>(info->histo_count) * info->histo_length;
  int32_t* const counts = store->reserve(info->histo_count, info->histo_length);
  if (counts == nullptr) {
    mexPrintf("Workspace could not be malloced.\n");
    return false;
  }
  int rank = 0, type = 0;
  int dims[NX_MAXRANK] = {0};
  if (get_info(trail.handle, &rank, dims, &type) != NX_OK) return false;
  if (type != NX_INT32) {
    mexPrintf("Unsupported \"counts\" data section: data type %d, 32-bit integers expected\n",
              type);
    return false;
  }
  const long long values = element_count(rank, dims);
  if (values != total) {
    mexPrintf("Unsupported \"counts\" data section: %lld values for %d histograms of %d bins\n",
              values, info->histo_count, info->histo_length);
    return false;
  }
  if (NXgetdata(trail.handle, counts) == 0) return false;
  trail.close_data();
  return true;
}

// The EMU/MUSR "counts": shape from its attributes "number" and then "length".
bool read_emu_counts(OpenTrail& trail, HistoInfo* info, CountStore* store) {
  NXhandle handle = trail.handle;
  if (NXinitattrdir(handle) != NX_OK) return false;
  // "length" is looked for after "number", in the same pass over the listing.
  const char* names[2] = {"number", "length"};
  int32_t* fields[2] = {&info->histo_count, &info->histo_length};
  for (int i = 0; i < 2; ++i) {
    // Room for one value each time: whatever the library reported back, the field is one int.
    int length = 1;
    int type = NX_INT32;
    long long values = 0;
    const int status = __NXfindattr(handle, names[i], fields[i], &length, &type, &values);
    if (status == kAttributeTooLong)
      mexPrintf("Unsupported \"counts\" attribute \"%s\": %lld values where one belongs\n",
                names[i], values);
    if (status != NX_OK) return false;
  }
  if (!counts_within_limit(info->histo_count, info->histo_length)) return false;
  return read_counts(trail, info, store);
}

// The RIKEN "counts": shape from the data set, rank 2 (histograms, bins) or 3 (two histogram
// dimensions, bins).
bool read_riken_counts(OpenTrail& trail, HistoInfo* info, CountStore* store) {
  int rank = 0, type = 0;
  int dims[NX_MAXRANK] = {0};
  if (get_info(trail.handle, &rank, dims, &type) != NX_OK) return false;
  if (rank != 2 && rank != 3) {
    mexPrintf("Unknown format of rank-%d \"counts\" data section\n", rank);
    return false;
  }
  const long long histo_count =
      rank == 2 ? dims[0] : static_cast<long long>(dims[0]) * static_cast<long long>(dims[1]);
  const long long histo_length = dims[rank - 1];
  // Stored before the limit test, as the EMU/MUSR attributes are; a shape past the int range is
  // refused by that test.
  info->histo_count = static_cast<int32_t>(histo_count);
  info->histo_length = static_cast<int32_t>(histo_length);
  if ((rank == 3 && (dims[0] < 0 || dims[1] < 0)) ||
      !counts_within_limit(histo_count, histo_length))
    return false;
  return read_counts(trail, info, store);
}

// ---- The two layouts --------------------------------------------------------------------------

bool emu_musr_steps(OpenTrail& trail, char* head, HistoInfo* info, CountStore* store) {
  char* summary = head_row(head, 0);
  if (!read_run_texts(trail, head, "stop_time")) return false;
  if (!read_sample(trail, summary, "NXSample", 10, "temperature", "magnetic_field")) return false;
  if (!trail.next_data("shape") || __NXreadf77char(trail.handle, summary + 10, 10) == 0)
    return false;
  trail.close_group();

  if (!trail.first_group("instrument", "NXinstrument") || !trail.first_group("beam", "NXbeam"))
    return false;
  int32_t daereads, frames;
  if (!trail.first_data("daereads") || !read_single_int(trail.handle, "daereads", &daereads))
    return false;
  trail.close_data();
  if (!trail.next_data("frames") || !read_single_int(trail.handle, "frames", &frames)) return false;
  trail.close_all();
  // A product beyond the int range is of no use to anyone: 0, as for files without it.
  const long long aux = static_cast<long long>(daereads) * frames;
  info->aux_count = (aux >= INT32_MIN && aux <= INT32_MAX) ? static_cast<int32_t>(aux) : 0;

  if (!trail.first_group("histogram_data_1", "NXdata")) return false;
  if (!trail.first_data("counts") || !read_emu_counts(trail, info, store)) return false;
  int32_t resolution;
  if (!trail.next_data("resolution") || !read_single_int(trail.handle, "resolution", &resolution))
    return false;
  info->bin_width = static_cast<double>(resolution);
  trail.close_all();
  return true;
}

bool riken_steps(OpenTrail& trail, char* head, HistoInfo* info, CountStore* store) {
  char* summary = head_row(head, 0);
  if (!read_run_texts(trail, head, "end_time")) return false;
  if (!read_sample(trail, summary, "NXsample", 20, "temperature_1", "magnetic_field_1"))
    return false;
  trail.close_group();

  if (!trail.first_group("instrument", "NXinstrument") ||
      !trail.first_group("detector_fb", "NXdetector"))
    return false;
  info->aux_count = 0;
  if (!trail.first_data("counts") || !read_riken_counts(trail, info, store)) return false;
  float resolution;
  if (!trail.next_data("histogram_resolution") ||
      !read_single_float(trail.handle, "histogram_resolution", &resolution))
    return false;
  info->bin_width = static_cast<double>(resolution) * 1000.0;
  trail.close_all();
  return true;
}

typedef bool (*LayoutSteps)(OpenTrail&, char*, HistoInfo*, CountStore*);

// Runs a layout's steps with "run" open; on failure closes what they opened.
int run_layout(LayoutSteps steps, NXhandle handle, char* head, HistoInfo* info, CountStore* store) {
  OpenTrail trail{handle};
  if (steps(trail, head, info, store)) return 1;
  trail.close_all();
  return 0;
}

int getemumusrdata(NXhandle handle, char* head, HistoInfo* info, CountStore* store) {
  return run_layout(emu_musr_steps, handle, head, info, store);
}

int getrikendata(NXhandle handle, char* head, HistoInfo* info, CountStore* store) {
  return run_layout(riken_steps, handle, head, info, store);
}

typedef int (*AreaReader)(NXhandle, char*, HistoInfo*, CountStore*);
const AreaReader area_reader[2] = {getemumusrdata, getrikendata};

// The layout whose key matched last; tried first on the next call while the module stays loaded.
int last_area = 0;

bool open_run(NXhandle handle) { return __NXopenfirstgroup(handle, "run", "NXentry") == NX_OK; }

bool has_key(NXhandle handle, const char* key) {
  if (NXinitgroupdir(handle) != NX_OK) return false;
  NXname entry, nxclass;
  int type;
  while (NXgetnextentry(handle, entry, nxclass, &type) == NX_OK)
    if (std::strncmp(nxclass, "SDS", 3) == 0 && std::strcmp(entry, key) == 0) return true;
  return false;
}

void close_file(NXhandle* handle, bool run_open) {
  if (run_open) NXclosegroup(*handle);
  NXclose(handle);
}

}  // namespace

int decode_date(const char* text, char* date, char* time) {
  const char* separator = std::strchr(text, ' ');
  if (separator == nullptr) separator = std::strchr(text, 'T');
  if (separator == nullptr) return 1;
  const size_t before = static_cast<size_t>(separator - text);
  if (before <= 9) {
    std::memcpy(date, text, before);
    std::memset(date + before, ' ', 9 - before);
  } else {
    if (before != 10 || text[4] != '-' || text[7] != '-') return 2;
    char* end;
    const long m = std::strtol(text + 5, &end, 10);
    if (end == text + 5 || m < 1 || m > 12) return 3;
    date[0] = text[8];
    date[1] = text[9];
    date[2] = '-';
    std::memcpy(date + 3, month[m - 1], 3);
    date[6] = '-';
    date[7] = text[2];
    date[8] = text[3];
  }
  const char* clock = separator + 1;
  const size_t length = std::strlen(clock);
  if (length > 8) return 4;
  std::memcpy(time, clock, length);
  std::memset(time + length, ' ', 8 - length);
  return 0;
}

int nexus_last_area() { return last_area; }

void set_nexus_last_area(int area) { last_area = area == 1 ? 1 : 0; }

int getnexusdata(const char* filename, char* head, HistoInfo* info, CountStore* store) {
  NXMSetError(nullptr, quiet_nexus_error);
  struct stat status;
  NXhandle handle;
  if (stat(filename, &status) != 0 || !S_ISREG(status.st_mode) ||
      NXopen(filename, NXACC_READ, &handle) != NX_OK) {
    mexPrintf("File %s does not exist with read permission, or wrong data format\n", filename);
    return 1;
  }
  if (!open_run(handle)) {
    close_file(&handle, false);
    mexPrintf("Invalid nexus file %s\n", filename);
    return -1;
  }
  for (int k = 0; k < 2; ++k) {
    const int i = (k + last_area) % 2;
    if (!has_key(handle, area_switch_key[i])) continue;
    last_area = i;
    const int read = area_reader[i](handle, head, info, store);
    close_file(&handle, true);
    if (read == 1) return 0;
    mexPrintf("Invalid nexus file %s\n", filename);
    return -1;
  }
  mexPrintf("%s: neither EMU/MUSR nor RIKEN data, unknown format,\n", filename);
  close_file(&handle, true);
  mexPrintf("Invalid nexus file %s\n", filename);
  return -1;
}
