// The ISIS raw reader on record files written by the fixture writer: layouts, header, limits,
// damage.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "getisisdata.h"
#include "gtest/gtest.h"
#include "isis_writer.h"
#include "printed_text.h"
#include "reader_result.h"

namespace {

// Builds run files in memory, lets getisisdata read them from disk and compares counts, run
// information, header rows and printed text with what was put in. A test fills an IsisRun,
// overwrites header values by byte offset, and has the writer turn it into sound or damaged file
// bytes. These pass through read_bytes, which writes, reads and deletes one file whose path all
// tests share, so reads must follow one another. Result 0 is success, -1 a file refused for its
// contents and 1 a file that could not be opened.
typedef std::vector<unsigned char> Bytes;

// The process id keeps test processes running side by side in one folder from overwriting each
// other's file.
const std::string kPath = "isis_reader_test_" + std::to_string(getpid()) + ".raw";
// Printed as soon as the record structure is not recognised, so it precedes the recovery message
// and also the error of a file that then proves too short.
const std::string kWorkaround =
    "Hmmm, this doesn't look a variable-length-record VMS file (it may have been corrupted by "
    "FTP). Trying a workaround.\n";

typedef ReaderResult Read;

// The file is deleted before the result is returned, so a test may call this repeatedly with
// different bytes. A failed write is recorded without stopping the test; the read then runs on
// whatever is at the path.
Read read_bytes(const Bytes& bytes) {
  EXPECT_TRUE(write_file(kPath, bytes));
  Read r = call_reader(getisisdata, kPath, '#');
  std::remove(kPath.c_str());
  return r;
}

// Each count tells its place: bin 0 of histogram 2 is 2001. No count is zero, so one that was
// never stored shows up. Beyond 1000 bins values repeat between histograms (bin 1000 of histogram
// 0 equals bin 0 of histogram 1), but the whole vectors are compared in order.
IsisRun ramp_run(int histos, int bins) {
  IsisRun run = IsisRun::make(histos, bins);
  for (int h = 0; h < histos; ++h)
    for (int b = 0; b < bins; ++b) run.histos[h][b] = 1000 * h + b + 1;
  return run;
}

TEST(IsisReader, VmsRecordFileWithHeader) {
  IsisRun run = ramp_run(3, 700);
  // The bin width is read as a signed 32-bit number and handed on with its sign.
  run.set_s32(12, -16000);
  // The values at 134 and 136 are multiplied into aux_count: 3 x 5 = 15.
  run.set_u16(134, 3);
  run.set_u16(136, 5);
  run.set_text(138, "Cu sample", 10);
  // The temperature text takes 9 bytes from 149, so the magnetic field text at 158 follows without
  // a gap.
  run.set_text(149, "   4.20", 9);
  run.set_text(158, "  100", 10);
  run.set_text(168, "transverse", 10);
  run.set_text(218, "19-MAY-17", 9);
  run.set_text(228, "20-MAY-17", 9);
  run.set_text(238, "09:53:48", 8);
  run.set_text(246, "09:57:09", 8);
  run.set_text(860, "comment of the run", 62);
  Read r = read_bytes(isis_vms_bytes(run));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.counts, flat(run));
  EXPECT_EQ(r.info.bin_width, -16000.0);
  EXPECT_EQ(r.info.histo_count, 3);
  EXPECT_EQ(r.info.histo_length, 700);
  EXPECT_EQ(r.info.aux_count, 15);
  // Sample name and orientation fill ten columns each; the temperature then ends with its 'K' in
  // column 26 and the field with its 'G' in column 34.
  EXPECT_EQ(std::string(r.head.summary_line), "Cu sample transverse   4.2K    100G     ");
  EXPECT_EQ(std::string(r.head.comment_line), "comment of the run" + std::string(44, ' '));
  EXPECT_EQ(std::string(r.head.start_date), "19-MAY-17");
  EXPECT_EQ(std::string(r.head.start_time), "09:53:48");
  EXPECT_EQ(std::string(r.head.stop_date), "20-MAY-17");
  EXPECT_EQ(std::string(r.head.stop_time), "09:57:09");
}

// The numbers are cut to six characters before trailing zeros go: "1234567" becomes 123456, and
// "12345.6" loses its decimal and becomes 12345. A text that starts with no digit, such as "-5.0"
// or "abc", leaves the number blank while the unit letter stays in its column.
TEST(IsisReader, SummaryNumbers) {
  struct Case {
    const char* temp;
    const char* field;
    const char* columns;  // 20-39
  } cases[] = {
      {"   4.20", "  100", "   4.2K    100G     "},
      {"-5.0", "50", "      K     50G     "},
      {"300.00", "0.050", "   300K   0.05G     "},
      {"1.50", "abc", "   1.5K       G     "},
      {"1234567", "12345.6", "123456K  12345G     "},
      // Seven blanks skipped: the window of 6 reaches on into the field's own digits at 158.
      {"       12", "345", " 12345K    345G     "},
      // An eighth blank stops the skip on a blank: no digits.
      {"        1", "7", "      K      7G     "},
  };
  for (const Case& c : cases) {
    IsisRun run = ramp_run(1, 2);
    run.set_text(149, c.temp, 9);
    run.set_text(158, c.field, 10);
    Read r = read_bytes(isis_vms_bytes(run));
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(std::string(r.head.summary_line).substr(20), c.columns) << c.temp << " / " << c.field;
  }
}

// 65535 x 65535 does not fit aux_count: 0, since the gateway never reads it.
TEST(IsisReader, AuxCountBeyondIntIsZero) {
  IsisRun run = ramp_run(1, 2);
  run.set_u16(134, 65535);
  run.set_u16(136, 65535);
  Read r = read_bytes(isis_vms_bytes(run));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.info.aux_count, 0);
  // 32767 x 65535 is 2147385345, just within the int range, so the product is kept.
  run.set_u16(134, 32767);
  run.set_u16(136, 65535);
  EXPECT_EQ(read_bytes(isis_vms_bytes(run)).info.aux_count, 32767 * 65535);
}

TEST(IsisReader, NulInTextsShortensRows) {
  IsisRun run = ramp_run(1, 2);
  // The explicit length keeps the embedded NUL and the characters after it, which a plain literal
  // conversion would drop.
  run.set_text(138, std::string("ab\0cd", 5), 10);
  run.set_text(860, std::string("xy\0z", 4), 62);
  Read r = read_bytes(isis_vms_bytes(run));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(std::string(r.head.summary_line), "ab");
  EXPECT_EQ(std::string(r.head.comment_line), "xy");
  // The early NUL only shortens what is seen as a string; the row's own terminator in column 40 is
  // still set.
  EXPECT_EQ(r.head.summary_line[40], '\0');
}

TEST(IsisReader, DamagedFileRecovered) {
  for (int bins : {1000, 1021, 5000}) {
    IsisRun run = ramp_run(2, bins);
    const std::string path = kPath;
    Read r = read_bytes(isis_damaged_bytes(run));
    ASSERT_EQ(r.result, 0) << bins << r.printed;
    EXPECT_EQ(r.counts, flat(run));
    // A recovered file counts as success, yet both messages must appear, in this order.
    EXPECT_EQ(r.printed, kWorkaround + "FILE " + path + " RECOVERED!\n");
  }
}

TEST(IsisReader, MoreDataThanNeededIsWarnedAbout) {
  IsisRun run = ramp_run(2, 10);
  Bytes bytes = isis_vms_bytes(run);
  // Taken before the extra bytes are added, because the warning names both the actual size and the
  // size needed.
  const size_t exact = bytes.size();
  // Adds eight bytes: a length of 6, then the two zero bytes and four data bytes it covers.
  append_u16le(bytes, 6);
  append_u16le(bytes, 0);
  append_u32le(bytes, 99);
  Read r = read_bytes(bytes);
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.counts, flat(run));
  EXPECT_EQ(r.printed, " Warning: file " + kPath + " is larger than expected (" +
                           std::to_string(bytes.size()) + " bytes,data = " + std::to_string(exact) +
                           " bytes). Trailing garbage ignored.\n");
}

// 300 x 3000 is 900000 and passes; 300 x 4000 is 1200000 and does not. 65535 x 65535 exceeds an
// int, and the message must still show the true total.
TEST(IsisReader, HistogramLimit) {
  EXPECT_EQ(read_bytes(isis_vms_bytes(IsisRun::make(300, 3000))).result, 0);
  struct Case {
    int histos, bins;
    const char* total;
  } cases[] = {{300, 4000, "1200000"}, {65535, 65535, "4294836225"}};
  for (const Case& c : cases) {
    // The run holds no counts, only a header claiming them, so the limit message shows that the
    // shape is refused before the counts are read.
    IsisRun run = IsisRun::make(0, 0);
    run.set_u16(28, static_cast<uint16_t>(c.bins));
    run.set_u16(30, static_cast<uint16_t>(c.histos));
    Read r = read_bytes(isis_vms_bytes(run));
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.printed, kPath + ": " + std::to_string(c.histos) + " hystograms " +
                             std::to_string(c.bins) + " channels each, total = " + c.total +
                             ", max number allowed is 1048576. Did you select the correct file "
                             "format?\n");
  }
}

TEST(IsisReader, NoHistogramsReadsNothing) {
  Read r = read_bytes(isis_vms_bytes(IsisRun::make(0, 7)));
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.info.histo_length, 7);
  EXPECT_EQ(r.printed, "");
}

TEST(IsisReader, ShortAndBrokenFiles) {
  // The two histograms need 4800 bytes of counts, so they span several records and a cut can fall
  // inside a record or exactly between two. The reader prints a different message for each.
  const Bytes good = isis_vms_bytes(ramp_run(2, 600), 1000);
  struct Case {
    const char* what;
    Bytes bytes;
    std::string printed;
  } cases[] = {
      {"empty", {}, "Input file looks empty\n"},
      {"one byte", {0x02}, "Input file looks empty\n"},
      {"header cut", Bytes(good.begin(), good.begin() + 500), "Error: EOF in file header\n"},
      {"damaged header cut", Bytes(700, 0x20), kWorkaround + "Error: EOF in file header\n"},
      {"record cut", Bytes(good.begin(), good.end() - 1), "Unexpected EOF.\n"},
      {"record boundary", Bytes(good.begin(), good.begin() + 1028 + 1004),
       "Unexpected EOF: the file ends before all histograms were read.\n"},
  };
  for (const Case& c : cases) {
    Read r = read_bytes(c.bytes);
    EXPECT_EQ(r.result, -1) << c.what;
    EXPECT_EQ(r.printed, c.printed) << c.what;
  }
}

// Every cut of a small record file fails cleanly.
TEST(IsisReader, EveryTruncationFails) {
  const Bytes good = isis_vms_bytes(ramp_run(2, 12), 20);
  // The loop stops short of the full size, which would succeed. Only the result is compared, since
  // the message depends on where the cut falls.
  for (size_t n = 0; n < good.size(); ++n) {
    Read r = read_bytes(Bytes(good.begin(), good.begin() + n));
    EXPECT_EQ(r.result, -1) << n;
  }
}

TEST(IsisReader, DevicesRefusedAsUnopenable) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    const ReaderResult r = call_reader(getisisdata, device, '#');
    // Result 1, not the -1 and "looks empty" message of an empty regular file, shows that the
    // device was turned away before its contents mattered.
    EXPECT_EQ(r.result, 1) << device;
    EXPECT_EQ(r.printed, std::string("File ") + device + " could not be opened \n");
  }
}

TEST(IsisReader, MissingFile) {
  HeadBlock head;
  HistoInfo info{};
  HeapCountStore store;
  // Discards text printed earlier, so that the second call returns only what this read printed.
  take_mex_output();
  EXPECT_EQ(getisisdata("no/such/file.raw", reinterpret_cast<char*>(&head), &info, &store), 1);
  // The reader is called directly here to reach the store: a failed open must not have reserved
  // room for counts.
  EXPECT_FALSE(store.reserved());
  EXPECT_EQ(take_mex_output(), "File no/such/file.raw does not exist or permission denied\n");
}

}  // namespace
