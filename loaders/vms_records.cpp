// The walk over the data records of a VMS record file, with trusted or worked-out lengths.
#include "vms_records.h"

#include <algorithm>

#include "byteio.h"
#include "getdata_common.h"
#include "mex.h"

namespace {

const int kFullRecordData = 2042;  // data bytes of a full record in the damaged layout
const char kUnexpectedEof[] = "Unexpected EOF.";
const char kTruncated[] = "Unexpected EOF: the file ends before all histograms were read.";

// Lengths of the records of a file whose length words cannot be trusted: each block of histogram
// data (at most 4096 counts) is taken as records of 2042 data bytes and one of the rest.
struct WorkaroundLengths {
  int64_t block;
  int64_t left;
  int64_t short_length;

  explicit WorkaroundLengths(int histo_length)
      : block(int64_t{std::min(histo_length, 4096)} * 4),
        left(block),
        short_length(block % kFullRecordData + 2) {}

  int64_t next() {
    if (left >= kFullRecordData) {
      left -= kFullRecordData;
      if (left == 0) left = block;
      return kFullRecordData + 2;
    }
    left = block;
    return short_length;
  }
};

}  // namespace

int vms_record_walk(FILE* file, const char* path, int file_size, VmsMode mode, int histo_count,
                    int histo_length, int32_t* counts, const char** reason) {
  const bool vms = mode == VMS_RECORD_MODE;
  const int64_t wanted = int64_t{histo_count} * 4 * histo_length;
  int64_t got = 0;
  int64_t records = 1;
  int64_t position = vms ? 1028 : 1026;
  WorkaroundLengths lengths(histo_length);
  unsigned char* const bytes = reinterpret_cast<unsigned char*>(counts);

  while (position < file_size && got < wanted) {
    unsigned char word[2];
    if (!read_exact(file, word, sizeof word)) {
      *reason = kUnexpectedEof;
      return -1;
    }
    int64_t length;
    if (vms) {
      uint16_t length_word = 0;
      if (std::fseek(file, 2, SEEK_CUR) != 0 ||
          !ByteCursor(word, sizeof word).u16le(&length_word)) {
        *reason = kUnexpectedEof;
        return -1;
      }
      length = length_word;
    } else {
      length = lengths.next();
    }
    // Never more than the counts still wanted: the storage holds exactly those.
    const int64_t n = std::min(wanted - got, length - 2);
    if (n <= 0 || !read_exact(file, bytes + got, static_cast<size_t>(n))) {
      *reason = kUnexpectedEof;
      return -1;
    }
    records += 1;
    got += n;
    position += n + (vms ? 4 : 2);
  }

  // A file that ends on a record boundary before all counts came is refused, not padded.
  if (got < wanted) {
    *reason = kTruncated;
    return -1;
  }
  std::fclose(file);
  const int64_t expected = 1024 + got + records * (vms ? 4 : 2);
  if (expected != file_size)
    mexPrintf(
        " Warning: file %s is larger than expected (%d bytes,data = %d bytes). Trailing garbage "
        "ignored.\n",
        path, file_size, static_cast<int>(expected));
  if (!vms) mexPrintf("FILE %s RECOVERED!\n", path);
  return 0;
}

void print_workaround_notice() {
  mexPrintf(
      "Hmmm, this doesn't look a variable-length-record VMS file (it may have been corrupted by "
      "FTP). Trying a workaround.\n");
}
