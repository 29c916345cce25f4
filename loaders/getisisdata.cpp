// ISIS muon raw histogram files in VMS record or damaged-record layout, read for rawgrab.
#include "getisisdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byteio.h"
#include "getdata_common.h"
#include "mex.h"
#include "vmswalk.h"

namespace {

const int kHeaderSize = 1024;
const int kMaxCounts = 1048576;

// Offsets in the header block; several sit a byte or two away from the PSI fields of the same name.
const int kTValue = 12;
const int kHistoLength = 28;
const int kHistoCount = 30;
const int kAuxFactorA = 134;
const int kAuxFactorB = 136;
const int kSample = 138;
const int kTemp = 149;
const int kField = 158;
const int kOrient = 168;
const int kStartDate = 218;
const int kStopDate = 228;
const int kStartTime = 238;
const int kStopTime = 246;
const int kComment = 860;

char* head_row(char* head, int row) { return head + row * HEAD_ROW_LEN; }

void copy_row(char* head, int row, const unsigned char* text, int width) {
  std::memcpy(head_row(head, row), text, static_cast<size_t>(width));
  head_row(head, row)[width] = '\0';
}

// The number found in the header text at offset, right-aligned to end at column last, and the
// unit letter after it; the file's own unit is not looked at.
void put_number(char* summary, const unsigned char* header, int offset, int last, char unit) {
  int length = 0;
  const char* digits = firstdigit(reinterpret_cast<const char*>(header) + offset, &length, 6);
  std::memcpy(summary + last + 1 - length, digits, static_cast<size_t>(length));
  summary[last + 1] = unit;
}

void fill_head(char* head, const unsigned char* h) {
  char* summary = head_row(head, 0);
  blankchar(summary, 20, 40);
  summary[40] = '\0';
  std::memcpy(summary, h + kSample, 10);
  std::memcpy(summary + 10, h + kOrient, 10);
  put_number(summary, h, kTemp, 25, 'K');
  put_number(summary, h, kField, 33, 'G');
  copy_row(head, 1, h + kComment, 62);
  copy_row(head, 2, h + kStartDate, 9);
  copy_row(head, 3, h + kStartTime, 8);
  copy_row(head, 4, h + kStopDate, 9);
  copy_row(head, 5, h + kStopTime, 8);
}

}  // namespace

int getisisdata(const char* path, char* head, HistoInfo* info, CountStore* store) {
  FILE* file;
  int size;
  if (open_run_file(path, &file, &size) != 0) return 1;
  auto fail = [&](const char* reason) { return reader_failure(file, reason); };

  unsigned char first[2];
  if (std::fread(first, 1, 2, file) != 2) return fail("Input file looks empty");
  VmsMode mode;
  if (u16le(first) == 1026) {
    mode = VMS_RECORD_MODE;
    if (std::fseek(file, 2, SEEK_CUR) != 0) return fail("EOF, no header");
  } else {
    mode = WORKAROUND_MODE;
    print_workaround_notice();
  }

  unsigned char h[kHeaderSize];
  if (std::fread(h, 1, sizeof h, file) != sizeof h) return fail("Error: EOF in file header");

  info->bin_width = static_cast<double>(s32le(h + kTValue));
  const int histo_length = u16le(h + kHistoLength);
  const int histo_count = u16le(h + kHistoCount);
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
  const long long aux = static_cast<long long>(u16le(h + kAuxFactorA)) * u16le(h + kAuxFactorB);
  info->aux_count = aux <= INT32_MAX ? static_cast<int32_t>(aux) : 0;

  int32_t* const counts = store->reserve(histo_count, histo_length);
  if (counts == nullptr) return fail("Temporary workspace cannot be malloced.");

  const char* reason = nullptr;
  if (vms_record_walk(file, path, size, mode, histo_count, histo_length, counts, &reason) != 0)
    return fail(reason);
  counts_from_le(counts, static_cast<size_t>(total));
  return 0;
}
