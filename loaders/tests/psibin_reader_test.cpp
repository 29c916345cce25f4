// Tests of the PSI binary reader on files written in each layout, whole, damaged and cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "getpsibindata.h"
#include "printed_text.h"
#include "psibin_writer.h"
#include "reader_result.h"

namespace {

// Runs built in memory are turned into file bytes in the stream, VMS or damaged layout, altered
// where a test needs it, and read back through getpsibindata. read_bytes carries each one through
// a temporary file and returns the reader's result, printed text, shape, counts and head rows,
// which the tests compare with the run they started from. Printed messages are compared in full,
// so a changed wording in the reader fails here too. Success is 0, a fault found in the content is
// -1, and a file that cannot be opened is 1.
struct Result : ReaderResult {
  std::vector<std::string> rows;
  std::string path;
};

std::string temp_path() { return ::testing::TempDir() + "psibin_reader_test.bin"; }

Result read_bytes(const std::vector<unsigned char>& bytes) {
  Result r;
  r.path = temp_path();
  EXPECT_TRUE(write_file(r.path, bytes));
  // Assigns the base part alone, so the path set above stays in place for tests that expect it in
  // a message.
  static_cast<ReaderResult&>(r) = call_reader(getpsibindata, r.path, 'x');
  // After a failure the head may still hold the 'x' fill with no terminator, and building strings
  // from it could run past its end.
  if (r.result == 0) {
    const char* head = reinterpret_cast<const char*>(&r.head);
    // Each row ends at its first NUL, so a row string can be shorter than HEAD_ROW_LEN.
    for (int i = 0; i < 6; ++i) r.rows.emplace_back(head + i * HEAD_ROW_LEN);
  }
  std::remove(r.path.c_str());
  return r;
}

PsiBinRun ramp_run(int histos, int bins, int record_bins) {
  PsiBinRun run = PsiBinRun::make(histos, bins, record_bins);
  // Histogram h starts at 100000 * h, so with fewer bins than that no value occurs twice and a
  // count read from the wrong place shows up.
  for (int h = 0; h < histos; ++h)
    for (int b = 0; b < bins; ++b) run.histos[h][b] = 100000 * h + b;
  return run;
}

TEST(PsiBinReader, StreamLayoutSkipsRecordPadding) {
  PsiBinRun run = ramp_run(3, 100, 64);
  std::vector<unsigned char> bytes = psibin_stream_bytes(run);
  // 100 bins need two records of 64, so each histogram takes 128 words in the file, 28 of them
  // padding.
  ASSERT_EQ(bytes.size(), 1024u + 3 * 128 * 4);
  // Histogram 1 must come from offset 1024 + 128*4 = 1536.
  ASSERT_EQ(bytes[1536], 0xa0);  // 100000 = 0x186a0
  Result r = read_bytes(bytes);
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.info.histo_count, 3);
  EXPECT_EQ(r.info.histo_length, 100);
  EXPECT_EQ(r.info.aux_count, 0);
  EXPECT_EQ(r.info.bin_width, 625.0);
  EXPECT_EQ(r.counts, flat(run));
}

TEST(PsiBinReader, StreamLayoutReportsTrailingJunk) {
  PsiBinRun run = ramp_run(2, 10, 8);
  std::vector<unsigned char> bytes = psibin_stream_bytes(run);
  const size_t exact = bytes.size();  // 1024 + 2*16*4 = 1152
  bytes.resize(exact + 7, 0xee);
  Result r = read_bytes(bytes);
  ASSERT_EQ(r.result, 0);
  // Printed offsets count from 1: the 7 extra bytes lie at indexes 1152 to 1158 and are reported
  // as 1153:1159.
  EXPECT_EQ(r.printed, "In " + r.path + ": trailing junk (offset 1153:1159) discarded\n");
  EXPECT_EQ(r.counts, flat(run));
}

TEST(PsiBinReader, StreamLayoutNeedsNoPaddingAfterLastHistogram) {
  PsiBinRun run = ramp_run(2, 10, 8);
  std::vector<unsigned char> bytes = psibin_stream_bytes(run);
  bytes.resize(bytes.size() - 6 * 4);  // the last histogram's 6 padding words
  Result r = read_bytes(bytes);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.counts, flat(run));
}

TEST(PsiBinReader, VmsRecordsExactAndLarger) {
  PsiBinRun run = ramp_run(2, 1000, 256);
  Result exact = read_bytes(psibin_vms_bytes(run));
  ASSERT_EQ(exact.result, 0) << exact.printed;
  EXPECT_EQ(exact.printed, "");
  EXPECT_EQ(exact.counts, flat(run));

  std::vector<unsigned char> extra = psibin_vms_bytes(run);
  const size_t size = extra.size();
  // The 14 bytes have the form of one more record: the length 12 covers the two bytes after the
  // length word and ten data bytes.
  extra.insert(extra.end(), {12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Result larger = read_bytes(extra);
  ASSERT_EQ(larger.result, 0);
  EXPECT_EQ(larger.printed, " Warning: file " + larger.path + " is larger than expected (" +
                                std::to_string(size + 14) + " bytes,data = " +
                                std::to_string(size) + " bytes). Trailing garbage ignored.\n");
  EXPECT_EQ(larger.counts, flat(run));
}

TEST(PsiBinReader, VmsLastRecordLongerThanNeeded) {
  PsiBinRun run = ramp_run(1, 10, 256);
  std::vector<unsigned char> bytes = psibin_vms_bytes(run);
  bytes[1028] = 42 + 2;  // length word of the only data record: 2 more words than the counts
  bytes.insert(bytes.end(), 8, 0x77);
  Result r = read_bytes(bytes);
  ASSERT_EQ(r.result, 0);
  // The header record takes 1028 bytes and the data record 4 + 10 * 4 = 44, which makes 1072. The
  // size printed therefore ends at the last count wanted, not where the altered length word puts
  // the end of the record.
  EXPECT_EQ(r.printed, " Warning: file " + r.path +
                           " is larger than expected (1080 bytes,data = 1072 bytes). Trailing "
                           "garbage ignored.\n");
  EXPECT_EQ(r.counts, flat(run));
}

TEST(PsiBinReader, DamagedRecordsAreRecovered) {
  const std::string notice =
      "Hmmm, this doesn't look a variable-length-record VMS file (it may have been corrupted by "
      "FTP). Trying a workaround.\n";
  // The sizes meet different cuts of the 2042-byte records: 1021 bins fill two exactly, 4096 fill
  // one block, 5000 run past a block, and 7 fit in one short record. Since 2042 is no multiple of
  // 4, a count can be split between two records.
  for (int bins : {1000, 5000, 1021, 4096, 7}) {
    PsiBinRun run = ramp_run(3, bins, 256);
    Result r = read_bytes(psibin_damaged_bytes(run));
    ASSERT_EQ(r.result, 0) << bins << ": " << r.printed;
    EXPECT_EQ(r.printed, notice + "FILE " + r.path + " RECOVERED!\n") << bins;
    EXPECT_EQ(r.counts, flat(run)) << bins;
  }
}

// The damaged layout's record lengths, written out by hand: blocks of min(bins, 4096) counts cut
// into records of 2042 data bytes and one of the rest, each behind a 2-byte word.
TEST(PsiBinWriter, DamagedLayoutRecordLengths) {
  // Blocks run on across histograms. For 2 by 5000 the 10000 counts make two blocks of 4096 and a
  // rest of 1808; a full block is 16384 = 8 * 2042 + 48 bytes, and the rest is 7232 = 3 * 2042 +
  // 1106. The leading 1026 is the 1024-byte header behind its own 2-byte word.
  struct Case {
    int histos, bins;
    size_t size;
  } cases[] = {
      {1, 1000, 1026 + (2 + 2042) + (2 + 1958)},
      {1, 1021, 1026 + 2 * (2 + 2042)},
      {1, 4096, 1026 + 8 * (2 + 2042) + (2 + 48)},
      {2, 5000, 1026 + 2 * (8 * (2 + 2042) + (2 + 48)) + 3 * (2 + 2042) + (2 + 1106)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(psibin_damaged_bytes(ramp_run(c.histos, c.bins, 256)).size(), c.size) << c.bins;
}

TEST(PsiBinReader, BinWidthFromFloatOrCode) {
  // With a width of zero the code decides, as 78.125 ps doubled code times: code 3 gives 625 and
  // code 9 gives 40000. A nonzero width in microseconds wins over the code, even over 12, which
  // lies beyond the codes accepted on their own.
  struct Case {
    int code;
    float width_us;
    double ps;
  } cases[] = {{3, 0.0f, 625.0},
               {0, 0.0f, 78.125},
               {9, 0.0f, 40000.0},
               {7, 0.5f, 500000.0},
               {12, 0.000244140625f, 244.140625}};
  for (const Case& c : cases) {
    PsiBinRun run = ramp_run(1, 4, 4);
    run.set_u16(2, static_cast<uint16_t>(c.code));
    run.set_f32(1012, c.width_us);
    Result r = read_bytes(psibin_stream_bytes(run));
    ASSERT_EQ(r.result, 0) << r.printed;
    EXPECT_DOUBLE_EQ(r.info.bin_width, c.ps) << c.code << " " << c.width_us;
  }
  // Negative zero counts as a width that was given: code 3 would make 625 ps, yet 0 comes back.
  PsiBinRun negative_zero = ramp_run(1, 4, 4);
  negative_zero.set_f32(1012, -0.0f);
  negative_zero.set_u16(2, 3);
  Result r = read_bytes(psibin_stream_bytes(negative_zero));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.info.bin_width, 0.0);
  // -0.0 compares equal to 0.0, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(r.info.bin_width));
}

TEST(PsiBinReader, HeadRowsFromHeaderTexts) {
  PsiBinRun run = ramp_run(1, 4, 4);
  run.set_text(138, "CuMn 2%", 10);
  run.set_text(168, "perp", 10);
  run.set_text(148, "5.00 K", 10);
  run.set_text(158, "  1.5 T", 10);
  run.set_text(860, "a comment that is long enough to fill all of its sixty-two columns!", 62);
  run.set_text(218, "19-MAY-17", 9);
  run.set_text(227, "20-MAY-17", 9);
  run.set_text(236, "09:53:48", 8);
  run.set_text(244, "09:57:09", 8);
  Result r = read_bytes(psibin_stream_bytes(run));
  ASSERT_EQ(r.result, 0);
  // Sample and orientation take ten columns each, the temperature six and its unit letter, the
  // field eight and its letter, then four spaces: 40 in all. The numbers are reformatted, so "5.00
  // K" becomes 5K.
  EXPECT_EQ(r.rows[0], "CuMn 2%   perp           5K     1.5T    ");
  EXPECT_EQ(r.rows[1], "a comment that is long enough to fill all of its sixty-two col");
  EXPECT_EQ(r.rows[2], "19-MAY-17");
  // The header holds both dates before both times, while the rows pair each date with its time.
  EXPECT_EQ(r.rows[3], "09:53:48");
  EXPECT_EQ(r.rows[4], "20-MAY-17");
  EXPECT_EQ(r.rows[5], "09:57:09");
}

TEST(PsiBinReader, TemperatureNumberContinuesIntoTheFieldText) {
  PsiBinRun run = ramp_run(1, 4, 4);
  // The field text at 158 directly follows these ten characters, so the number is read as 2.5e+1 =
  // 25. The field is still read from its own start and gives 1G.
  run.set_text(148, "     2.5e+",
               10);  // unit letter 'e'; the exponent's digit is the field's first
  run.set_text(158, "1 G", 10);
  Result r = read_bytes(psibin_stream_bytes(run));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.rows[0].substr(20), "    25e       1G    ");
}

TEST(PsiBinReader, NulInSampleShortensSummary) {
  PsiBinRun run = ramp_run(1, 4, 4);
  run.set_text(138, "Ag", 10);
  // Byte 140 is the third of the sample text, right after "Ag"; the NUL there ends the row, and
  // the later columns no longer show.
  run.header[140] = 0;
  Result r = read_bytes(psibin_stream_bytes(run));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.rows[0], "Ag");
}

TEST(PsiBinReader, ExtremeCountsKeepTheirValue) {
  PsiBinRun run = ramp_run(1, 3, 4);
  run.histos[0] = {INT32_MIN, -1, INT32_MAX};
  Result r = read_bytes(psibin_stream_bytes(run));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.counts, (std::vector<int32_t>{INT32_MIN, -1, INT32_MAX}));
}

TEST(PsiBinReader, EmptyHistogramsInEveryLayout) {
  PsiBinRun none = PsiBinRun::make(0, 100, 64);
  for (const auto& bytes :
       {psibin_stream_bytes(none), psibin_vms_bytes(none), psibin_damaged_bytes(none)}) {
    Result r = read_bytes(bytes);
    EXPECT_EQ(r.result, 0) << r.printed;
    EXPECT_EQ(r.info.histo_count, 0);
    // The length from the header is reported even when there are no histograms to hold it.
    EXPECT_EQ(r.info.histo_length, 100);
  }
  // Histograms of no bins: nothing is wanted from the records; stream mode has nothing to read.
  PsiBinRun zero_length = PsiBinRun::make(2, 0, 64);
  EXPECT_EQ(read_bytes(psibin_vms_bytes(zero_length)).result, 0);
  Result stream = read_bytes(psibin_stream_bytes(zero_length));
  // The same empty shape succeeds in the VMS layout and fails in the stream layout, so the two
  // results must not be merged into one expectation.
  EXPECT_EQ(stream.result, -1);
  EXPECT_EQ(stream.printed, "Unexpected EOF while loading histograms.\n");
}

struct FailureCase {
  const char* name;
  std::vector<unsigned char> bytes;
  std::string printed;  // "$" stands for the file's path
};

// Each case damages a valid run in one way, or supplies raw bytes, and names the exact text
// expected. Where the damaged layout is tried, its notice is printed before the error.
std::vector<FailureCase> failure_cases() {
  std::vector<FailureCase> cases;
  const std::string notice =
      "Hmmm, this doesn't look a variable-length-record VMS file (it may have been corrupted by "
      "FTP). Trying a workaround.\n";
  cases.push_back({"empty", {}, "Input file looks empty\n"});
  cases.push_back({"one byte", {'1'}, "Input file looks empty\n"});
  std::vector<unsigned char> short_header = psibin_stream_bytes(ramp_run(1, 4, 4));
  short_header.resize(1000);
  cases.push_back({"short stream header", short_header, "Error: EOF in file header\n"});
  std::vector<unsigned char> short_vms = psibin_vms_bytes(ramp_run(1, 4, 4));
  short_vms.resize(600);
  cases.push_back({"short vms header", short_vms, "Error: EOF in file header\n"});
  cases.push_back({"short damaged header", std::vector<unsigned char>(500, 'z'),
                   notice + "Error: EOF in file header\n"});

  PsiBinRun code10 = ramp_run(1, 4, 4);
  // Code 9 is the highest that the bin width test reads by code, so 10 is the first one past it.
  code10.set_u16(2, 10);
  cases.push_back(
      {"resolution code 10", psibin_stream_bytes(code10), "Invalid resolution code.\n"});

  // Just 170 counts in total, far below the limit, so it is the number of histograms that gets
  // this run refused.
  PsiBinRun many = PsiBinRun::make(17, 10, 10);
  cases.push_back({"17 histograms", psibin_stream_bytes(many),
                   "$: 17 hystograms (max allowed 16), 10 channels each, total = 170, max number "
                   "allowed is 1048576. Did you select the correct file format?\n"});

  PsiBinRun huge = PsiBinRun::make(0, 0, 10);
  // Set after make, so no such histograms are built in memory. The product 4294836225 does not fit
  // a signed 32-bit integer and must still be printed in full.
  huge.set_u16(28, 65535);
  huge.set_u16(30, 65535);
  cases.push_back({"65535 x 65535", psibin_stream_bytes(huge),
                   "$: 65535 hystograms (max allowed 16), 65535 channels each, total = 4294836225, "
                   "max number allowed is 1048576. Did you select the correct file format?\n"});

  PsiBinRun no_records = ramp_run(1, 10, 4);
  no_records.set_u16(130, 0);
  cases.push_back({"record_bins 0", psibin_stream_bytes(no_records),
                   "Invalid record size (0 bins per record) in file header.\n"});

  std::vector<unsigned char> cut_stream = psibin_stream_bytes(ramp_run(2, 10, 8));
  // Ten bins fill two records of 8, so the first histogram takes 16 words; 9 of the second's 10
  // counts follow, one too few.
  cut_stream.resize(1024 + 16 * 4 + 9 * 4);
  cases.push_back(
      {"stream cut in last histogram", cut_stream, "Unexpected EOF while loading histograms.\n"});

  std::vector<unsigned char> cut_vms = psibin_vms_bytes(ramp_run(2, 1000, 256));
  // The last record holds 8000 - 3 * 2042 = 1874 data bytes, so taking off 100 cuts inside it. An
  // end between records gives a longer message, tested next.
  cut_vms.resize(cut_vms.size() - 100);
  cases.push_back({"vms cut inside a record", cut_vms, "Unexpected EOF.\n"});

  PsiBinRun two = ramp_run(2, 1000, 256);
  std::vector<unsigned char> boundary = psibin_vms_bytes(two);
  // A full record is 4 bytes of prefix and 2042 of data; two of them carry 4084 of the 8000 bytes
  // wanted.
  boundary.resize(1028 + 2 * (2042 + 4));  // two whole records of four
  cases.push_back({"vms ends on a record boundary", boundary,
                   "Unexpected EOF: the file ends before all histograms were read.\n"});

  std::vector<unsigned char> header_only = psibin_vms_bytes(two);
  header_only.resize(1028);
  cases.push_back({"vms header record only", header_only,
                   "Unexpected EOF: the file ends before all histograms were read.\n"});

  std::vector<unsigned char> empty_record = psibin_vms_bytes(two);
  // The length counts the two bytes that follow it, so 2 leaves nothing for data. The reader must
  // stop here rather than go on looking for counts.
  empty_record[1028] = 2;  // a data record that carries no data
  empty_record[1029] = 0;
  cases.push_back({"vms record without data", empty_record, "Unexpected EOF.\n"});

  std::vector<unsigned char> cut_damaged = psibin_damaged_bytes(two);
  cut_damaged.resize(cut_damaged.size() - 1);
  cases.push_back({"damaged cut", cut_damaged, notice + "Unexpected EOF.\n"});
  return cases;
}

std::string with_path(std::string text, const std::string& path) {
  // Replaces the first "$" and returns a text without one unchanged, so cases whose message has no
  // path need no special treatment.
  const size_t at = text.find('$');
  if (at != std::string::npos) text.replace(at, 1, path);
  return text;
}

TEST(PsiBinReader, FailuresPrintTheirReason) {
  for (const FailureCase& c : failure_cases()) {
    Result r = read_bytes(c.bytes);
    EXPECT_EQ(r.result, -1) << c.name;
    EXPECT_EQ(r.printed, with_path(c.printed, r.path)) << c.name;
  }
}

TEST(PsiBinReader, DevicesRefusedAsUnopenable) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    // Calls the reader directly, because read_bytes would write to the path and then remove it.
    const ReaderResult r = call_reader(getpsibindata, device, 'x');
    EXPECT_EQ(r.result, 1) << device;
    EXPECT_EQ(r.printed, std::string("File ") + device + " could not be opened \n");
  }
}

TEST(PsiBinReader, MissingFile) {
  char head[6 * HEAD_ROW_LEN];
  HistoInfo info{};
  HeapCountStore store;
  // Drops text left by earlier calls, so the output taken after the reader is its own.
  take_mex_output();
  EXPECT_EQ(getpsibindata("/nonexistent/run.bin", head, &info, &store), 1);
  EXPECT_EQ(take_mex_output(), "File /nonexistent/run.bin does not exist or permission denied\n");
  // A file that cannot be opened must fail before any room for counts is reserved.
  EXPECT_FALSE(store.reserved());
}

TEST(PsiBinReader, EveryTruncationFailsCleanlyOrReadsWhatIsThere) {
  const PsiBinRun run = ramp_run(2, 30, 16);
  struct File {
    std::vector<unsigned char> bytes;
    // 30 bins in records of 16 take 32 words, so the stream file has 1280 bytes but is complete at
    // 1272. A 0 here stands for the whole size of the file.
    size_t needed;  // the stream layout needs no padding after the last histogram's bins
  } files[] = {{psibin_stream_bytes(run), 1024 + (32 + 30) * 4},
               {psibin_vms_bytes(run, 50), 0},
               {psibin_damaged_bytes(run), 0}};
  for (const File& file : files) {
    const size_t needed = file.needed ? file.needed : file.bytes.size();
    // Runs up to and including the full size, so the undamaged file is read as well as each
    // shorter prefix, the empty one included.
    for (size_t n = 0; n <= file.bytes.size(); ++n) {
      Result r = read_bytes(std::vector<unsigned char>(file.bytes.begin(), file.bytes.begin() + n));
      EXPECT_EQ(r.result, n < needed ? -1 : 0) << "prefix of " << n << " bytes";
      // A prefix that is accepted must give every count, not a shortened or partly filled set.
      if (r.result == 0) {
        EXPECT_EQ(r.counts, flat(run));
      }
    }
  }
}

}  // namespace
