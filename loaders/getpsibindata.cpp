// PSI binary run files in stream, VMS record and damaged-record layout, read for bingrab.
#include "getpsibindata.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "byteio.h"
#include "getdata_common.h"
#include "mex.h"
#include "psibinheader.h"
#include "reader_file.h"
#include "vms_records.h"

// Reads a run file into the caller's head block, HistoInfo and count storage. getpsibindata picks
// one of three layouts from the first two bytes, decodes the header, checks the shape it announces
// and only then asks the store for room. Stream files are read here, histogram by histogram, while
// the two record layouts go through vms_record_walk. Both paths leave little-endian counts that
// one last pass converts. The file position carries state between the steps, so their order
// matters.
const double restab[10] = {78.125, 156.25, 312.5,   625.0,   1250.0,
                           2500.0, 5000.0, 10000.0, 20000.0, 40000.0};

namespace {

const int kMaxHistos = PSIBIN_MAX_HISTOS;

// Plain ASCII ranges: a byte above 127 never passes for a unit letter, whatever the locale.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The 10 columns at dst from a value-and-unit field, whose number may run on past the field: it is
// read within the rest of the header.
template <typename Field>
void put_value_and_unit(char* dst, ByteCursor header, Field, int pos) {
  // Everything from the field to the end of the header, not just the field's width. If the view
  // fails, dst stays as it was.
  const size_t readable = PSIBIN_HEADER_SIZE - Field::offset;
  const unsigned char* text = nullptr;
  if (!header.seek(Field::offset) || !header.view(readable, &text)) return;
  CopyValueAndUnit(dst, 10, reinterpret_cast<const char*>(text), static_cast<int>(Field::width),
                   pos, static_cast<int>(readable));
}

// The summary row is four 10-column fields: sample, orientation, temperature, field. The negative
// positions leave 3 and 4 blank columns after the last two when the text is short enough.
void fill_head(char* head, const PsiBinHeader& h, const ByteCursor& header) {
  char* summary = head_row(head, 0);
  std::memcpy(summary, h.sample, 10);
  std::memcpy(summary + 10, h.orient, 10);
  put_value_and_unit(summary + 20, header, psibin_field::temp, -3);
  put_value_and_unit(summary + 30, header, psibin_field::field, -4);
  summary[40] = '\0';
  copy_head_row(head, 1, h.comment, 62);
  copy_head_row(head, 2, h.start_date, 9);
  copy_head_row(head, 3, h.start_time, 8);
  copy_head_row(head, 4, h.stop_date, 9);
  copy_head_row(head, 5, h.stop_time, 8);
}

enum Layout { STREAM, VMS_RECORDS, DAMAGED_RECORDS };

// Histogram h lies at 1024 + h*P*4, each padded to whole records of record_bins counts.
const char* read_stream_histograms(FILE* file, int32_t* counts, int histo_count, int histo_length,
                                   int padded_length) {
  const char* eof = "Unexpected EOF while loading histograms.";
  for (int h = 0; h < histo_count; ++h) {
    int32_t* histo = counts + static_cast<size_t>(h) * histo_length;
    // A zero length counts as a premature end, but only if there is at least one histogram; with
    // none the loop is skipped and the read succeeds.
    if (histo_length == 0 || !read_exact(file, histo, 4 * static_cast<size_t>(histo_length)))
      return eof;
    // Seeking past the end of a file succeeds, so missing padding after the last histogram is no
    // error.
    if (padded_length > histo_length &&
        std::fseek(file, static_cast<long>(padded_length - histo_length) * 4, SEEK_CUR) != 0)
      return eof;
  }
  return nullptr;
}

}  // namespace

int CopyValueAndUnit(char* dst, int dlen, const char* src, int slen, int pos, int readable) {
  int k = -1;
  // No break here: the last letter wins, not the first.
  for (int i = 0; i < slen; ++i)
    if (is_letter(src[i])) k = i;
  if (k < 0) {
    std::memset(dst, ' ', std::max(dlen, 0));
    return 2;
  }
  // The number may run on past the field into the characters behind it, but never past what the
  // caller can vouch for: it is read from a terminated copy of those.
  const std::string number(src, static_cast<size_t>(std::max(readable, 0)));
  // Stays 0 when no number can be read, so a lone "K" comes out as "0K".
  double value = 0.0;
  std::sscanf(number.c_str(), "%lf", &value);

  char text[32];
  const int len = std::snprintf(text, sizeof text, "%g%c", value, src[k]);
  if (len > dlen) {
    std::memset(dst, ' ', std::max(dlen, 0));
    return 1;
  }
  int lead;
  if (pos >= 0) {
    // Text that would overrun slides left: with dlen 10, pos 8 and len 4 it starts at column 6.
    lead = static_cast<int>(std::min<long long>(static_cast<long long>(pos) + len, dlen)) - len;
  } else {
    // With dlen 10 and pos -3, "300K" starts at column 3 and leaves 3 blanks behind it. Longer
    // text gives up the trailing gap first, keeping one leading blank unless it fills the field.
    const long long room = static_cast<long long>(dlen) + pos - len;
    lead = room > 0 ? static_cast<int>(room) : (len < dlen ? 1 : 0);
  }
  std::memset(dst, ' ', dlen);
  std::memcpy(dst + lead, text, len);
  return 0;
}

int CopyValueAndUnit(char* dst, int dlen, const char* src, int slen, int pos) {
  return CopyValueAndUnit(dst, dlen, src, slen, pos,
                          static_cast<int>(std::min<size_t>(std::strlen(src), INT_MAX)));
}

int getpsibindata(const char* path, char* head, HistoInfo* info, CountStore* store) {
  FILE* file;
  int size;
  if (open_run_file(path, &file, &size) != 0) return 1;
  // Failures after the open all leave through here, so that reader_failure gets the open file.
  auto fail = [&](const char* reason) { return reader_failure(file, reason); };

  unsigned char first[2];
  uint16_t first_word = 0;
  if (!read_exact(file, first, sizeof first) || !ByteCursor(first, sizeof first).u16le(&first_word))
    return fail("Input file looks empty");
  Layout layout;
  if (first[0] == '1' && first[1] == 'N') {
    // "1N" already belongs to the header, so it has to be read again.
    layout = STREAM;
    std::fseek(file, 0, SEEK_SET);
  } else if (first_word == VMS_HEADER_RECORD_LENGTH) {
    layout = VMS_RECORDS;
    // Two more bytes are skipped, so the header starts at byte 4; in the damaged layout it is read
    // from byte 2.
    if (std::fseek(file, 2, SEEK_CUR) != 0) return fail("EOF, no header");
  } else {
    layout = DAMAGED_RECORDS;
    print_workaround_notice();
  }

  unsigned char bytes[PSIBIN_HEADER_SIZE];
  const ByteCursor header(bytes, sizeof bytes);
  PsiBinHeader h;
  if (!read_exact(file, bytes, sizeof bytes) || !decode_psibin_header(header, &h))
    return fail("Error: EOF in file header");

  // A width stored in the header takes precedence over the resolution code. The factor brings it
  // to the table's unit: 0.00125 gives 1250, the same as code 4.
  if (h.bin_width_us_bits != 0) {
    info->bin_width = static_cast<double>(h.bin_width_us) * 1000000.0;
  } else {
    if (h.resolution_code > 9) return fail("Invalid resolution code.");
    info->bin_width = restab[h.resolution_code];
  }
  const int histo_count = h.histo_count;
  const int histo_length = h.histo_length;
  info->histo_count = histo_count;
  info->histo_length = histo_length;
  const int record_bins = h.record_bins;

  // 65535 x 65535 does not fit an int: the product is formed and printed in 64 bits.
  const long long total = static_cast<long long>(histo_count) * histo_length;
  // Must precede reserve: it bounds the allocation, and 16 x 65535 = 1048560 still passes the
  // total limit.
  if (total > kMaxCounts || histo_count > kMaxHistos) {
    mexPrintf(
        "%s: %d hystograms (max allowed %d), %d channels each, total = %lld, max number allowed "
        "is %d. ",
        path, histo_count, kMaxHistos, histo_length, total, kMaxCounts);
    return fail("Did you select the correct file format?");
  }
  fill_head(head, h, header);
  info->aux_count = 0;

  // Without a record size the padding of each histogram is unknown.
  if (layout == STREAM && record_bins == 0)
    return fail("Invalid record size (0 bins per record) in file header.");
  // Rounds up to whole records: 1000 bins at 256 per record take 4 records, 1024 bins, so 24
  // counts are skipped. The division relies on the zero check above.
  const int padded_length =
      layout == STREAM ? record_bins * ((histo_length + record_bins - 1) / record_bins) : 0;
  int32_t* const counts = store->reserve(histo_count, histo_length);
  if (counts == nullptr) return fail("Temporary workspace cannot be malloced.");

  if (layout == STREAM) {
    const char* reason =
        read_stream_histograms(file, counts, histo_count, histo_length, padded_length);
    if (reason != nullptr) return fail(reason);
    const long position = std::ftell(file);
    // Leftover bytes are only reported; the read still succeeds.
    if (position < size)
      mexPrintf("In %s: trailing junk (offset %d:%d) discarded\n", path,
                static_cast<int>(position + 1), size);
    std::fclose(file);
  } else {
    const char* reason = nullptr;
    if (vms_record_walk(file, path, size, layout == VMS_RECORDS ? VMS_RECORD_MODE : WORKAROUND_MODE,
                        histo_count, histo_length, counts, &reason) != 0)
      return fail(reason);
  }
  // Until here the storage holds the file's byte order. The total covers the real bins only, as
  // padding was never stored.
  counts_from_le(counts, static_cast<size_t>(total));
  return 0;
}
