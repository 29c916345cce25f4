// ISIS muon raw histogram files in VMS record or damaged-record layout, read for rawgrab.
#include "getisisdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byteio.h"
#include "getdata_common.h"
#include "mex.h"
#include "reader_file.h"
#include "vms_records.h"

namespace {

enum { ISIS_HEADER_SIZE = 1024 };

template <typename T, size_t Offset>
using IsisField = RecordField<ISIS_HEADER_SIZE, T, Offset>;

// Where the header block's fields lie; several sit a byte or two away from the PSI fields of the
// same name. The number texts have no width of their own: 13 characters are what firstdigit may
// look at (at most 7 blanks skipped, then a window of 6).
namespace isis_field {
constexpr IsisField<int32_t, 12> t_value{};
constexpr IsisField<uint16_t, 28> histo_length{};
constexpr IsisField<uint16_t, 30> histo_count{};
constexpr IsisField<uint16_t, 134> aux_factor_a{};
constexpr IsisField<uint16_t, 136> aux_factor_b{};
constexpr IsisField<char[10], 138> sample{};
constexpr IsisField<char[13], 149> temp{};
constexpr IsisField<char[13], 158> field{};
constexpr IsisField<char[10], 168> orient{};
constexpr IsisField<char[9], 218> start_date{};
constexpr IsisField<char[9], 228> stop_date{};
constexpr IsisField<char[8], 238> start_time{};
constexpr IsisField<char[8], 246> stop_time{};
constexpr IsisField<char[62], 860> comment{};
}  // namespace isis_field

// The fields of the header block that rawgrab uses.
struct McsHeader {
  int32_t t_value;
  uint16_t histo_length;
  uint16_t histo_count;
  uint16_t aux_factor_a;
  uint16_t aux_factor_b;
  char sample[10];
  char temp[13];
  char field[13];
  char orient[10];
  char start_date[9];
  char stop_date[9];
  char start_time[8];
  char stop_time[8];
  char comment[62];
};

#define ISIS_READ(name) read_field(bytes, isis_field::name, &h->name)

bool decode_mcs_header(const ByteCursor& bytes, McsHeader* h) {
  return ISIS_READ(t_value) && ISIS_READ(histo_length) && ISIS_READ(histo_count) &&
         ISIS_READ(aux_factor_a) && ISIS_READ(aux_factor_b) && ISIS_READ(sample) &&
         ISIS_READ(temp) && ISIS_READ(field) && ISIS_READ(orient) && ISIS_READ(start_date) &&
         ISIS_READ(stop_date) && ISIS_READ(start_time) && ISIS_READ(stop_time) &&
         ISIS_READ(comment);
}

#undef ISIS_READ

// The number of a header text, right-aligned to end at column last, and the unit letter after
// it; the file's own unit is not looked at.
void put_number(char* summary, const char (&text)[13], int last, char unit) {
  int length = 0;
  const char* digits = firstdigit(text, &length, 6);
  std::memcpy(summary + last + 1 - length, digits, static_cast<size_t>(length));
  summary[last + 1] = unit;
}

void fill_head(char* head, const McsHeader& h) {
  char* summary = head_row(head, 0);
  blankchar(summary, 20, 40);
  summary[40] = '\0';
  std::memcpy(summary, h.sample, 10);
  std::memcpy(summary + 10, h.orient, 10);
  put_number(summary, h.temp, 25, 'K');
  put_number(summary, h.field, 33, 'G');
  copy_head_row(head, 1, h.comment, 62);
  copy_head_row(head, 2, h.start_date, 9);
  copy_head_row(head, 3, h.start_time, 8);
  copy_head_row(head, 4, h.stop_date, 9);
  copy_head_row(head, 5, h.stop_time, 8);
}

}  // namespace

int getisisdata(const char* path, char* head, HistoInfo* info, CountStore* store) {
  FILE* file;
  int size;
  if (open_run_file(path, &file, &size) != 0) return 1;
  auto fail = [&](const char* reason) { return reader_failure(file, reason); };

  unsigned char first[2];
  uint16_t first_word = 0;
  if (!read_exact(file, first, sizeof first) || !ByteCursor(first, sizeof first).u16le(&first_word))
    return fail("Input file looks empty");
  VmsMode mode;
  if (first_word == VMS_HEADER_RECORD_LENGTH) {
    mode = VMS_RECORD_MODE;
    if (std::fseek(file, 2, SEEK_CUR) != 0) return fail("EOF, no header");
  } else {
    mode = WORKAROUND_MODE;
    print_workaround_notice();
  }

  unsigned char bytes[ISIS_HEADER_SIZE];
  McsHeader h;
  if (!read_exact(file, bytes, sizeof bytes) ||
      !decode_mcs_header(ByteCursor(bytes, sizeof bytes), &h))
    return fail("Error: EOF in file header");

  info->bin_width = static_cast<double>(h.t_value);
  const int histo_length = h.histo_length;
  const int histo_count = h.histo_count;
  info->histo_length = histo_length;
  info->histo_count = histo_count;

  // 65535 x 65535 does not fit an int: the product is formed and printed in 64 bits.
  const long long total = static_cast<long long>(histo_count) * histo_length;
  if (total > kMaxCounts) {
    mexPrintf("%s: %d hystograms %d channels each, total = %lld, max number allowed is %d. ", path,
              histo_count, histo_length, total, kMaxCounts);
    return fail("Did you select the correct file format?");
  }
  fill_head(head, h);
  // Two 16-bit factors may not fit an int; the gateway never reads the product anyway.
  const long long aux = static_cast<long long>(h.aux_factor_a) * h.aux_factor_b;
  info->aux_count = aux <= INT32_MAX ? static_cast<int32_t>(aux) : 0;

  int32_t* const counts = store->reserve(histo_count, histo_length);
  if (counts == nullptr) return fail("Temporary workspace cannot be malloced.");

  const char* reason = nullptr;
  if (vms_record_walk(file, path, size, mode, histo_count, histo_length, counts, &reason) != 0)
    return fail(reason);
  counts_from_le(counts, static_cast<size_t>(total));
  return 0;
}
