// The run-file class: lifecycle, format dispatch, the PSI bin reader, accessors, Show, copying.
#include <cmath>
#include <cstring>

#include "MuSR_td_PSI_TORVE_bin.h"
#include "psibin_writer.h"
#include "run_files.h"

namespace {

// Each count tells where it belongs: histogram h, bin b holds 1000 * h + b + 1, so bin 19 of
// histogram 2 is 2020. A misplaced read then shows up as a wrong number. Past 1000 bins the values
// of neighbouring histograms overlap.
PsiBinRun ramp_run(int histos, int bins, int record_bins = 256) {
  PsiBinRun run = PsiBinRun::make(histos, bins, record_bins);
  for (int h = 0; h < histos; ++h)
    for (int b = 0; b < bins; ++b) run.histos[h][b] = 1000 * h + b + 1;
  return run;
}

// Rounds to float first, then returns the bit pattern, so that a width is compared exactly and not
// within a tolerance.
uint32_t float_bits(double v) {
  const float f = static_cast<float>(v);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

TEST(Lifecycle, NewObjectIsEmpty) {
  RunProbe run;
  EXPECT_FALSE(run.readingOK());
  EXPECT_EQ(run.ReadStatus(), "");
  EXPECT_EQ(run.Filename(), "?");
  EXPECT_TRUE(run.cleared_apart_from_name());
  EXPECT_EQ(run.get_default_binning(), 1);
  // cleared_apart_from_name does not look at the scaler names, so one is checked here by itself.
  EXPECT_EQ(std::string(run.scalersNames[31]), std::string(11, ' '));
  EXPECT_EQ(run.Clear(), 0);
  EXPECT_EQ(run.Clear(), 0);
  EXPECT_TRUE(run.cleared_apart_from_name());
}

// One object is used for several reads. A second read, even one that fails at the open, must leave
// nothing of the run before it.
TEST(Lifecycle, ClearAfterReadAndRereadReplaceTheRun) {
  TempFile good(psibin_stream_bytes(ramp_run(2, 10)));
  RunProbe run;
  ASSERT_EQ(run.read(good.path()), 0);
  EXPECT_EQ(run.ReadStatus(), "SUCCESS");
  EXPECT_EQ(run.get_runNumber_int(), 1234);
  EXPECT_EQ(run.Clear(), 0);
  EXPECT_TRUE(run.cleared_apart_from_name());
  EXPECT_EQ(run.Filename(), "?");
  EXPECT_EQ(run.ReadStatus(), "");

  ASSERT_EQ(run.read(good.path()), 0);
  EXPECT_EQ(run.read("no/such/file"), 1);
  EXPECT_EQ(run.ReadStatus(), "ERROR Open no/such/file failed!");
  // A read that fails at the open keeps the name it was given, unlike one that fails in the data
  // block, which puts the name back to "?".
  EXPECT_EQ(run.Filename(), "no/such/file");
  run.filename = "?";
  EXPECT_TRUE(run.cleared_apart_from_name());
}

TEST(Lifecycle, TmaxTmin) {
  MuSR_td_PSI_bin run;
  EXPECT_EQ(run.tmax(5, 5), 5);
  EXPECT_EQ(run.tmin(5, 5), 5);
  EXPECT_EQ(run.tmax(-2, 1), 1);
  EXPECT_EQ(run.tmin(-2, 1), -2);
}

// The first two bytes choose the reader. With fewer than two there is no identifier and the code
// is 1; two bytes that match no format give 2, however short or long the file is.
TEST(Dispatch, IdentifierAndShortFiles) {
  struct Case {
    std::vector<unsigned char> bytes;
    int code;
    std::string text;  // after the file name
  };
  // The near misses differ from a known identifier only in letter case or in the order of the
  // characters, so the match has to be exact.
  const std::vector<Case> cases = {
      {{}, 1, " header failed!"}, {{'1'}, 1, " header failed!"},
      {{'1', 'n', 0, 0}, 2, "!"}, {{'N', '1', 0, 0}, 2, "!"},
      {{'m', '3', 0, 0}, 2, "!"}, {{'t', '4'}, 2, "!"},
      {{'5', 'T'}, 2, "!"},       {std::vector<unsigned char>(1023, 0), 2, "!"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    TempFile file(cases[i].bytes, std::to_string(i));
    RunProbe run;
    const int code = run.read(file.path());
    EXPECT_EQ(code, cases[i].code) << i;
    // Both messages carry the file name in the middle, so the lead is chosen by the code and the
    // case holds only the part after the name.
    const std::string lead = code == 1 ? "ERROR Reading " : "ERROR Unknown file format in ";
    EXPECT_EQ(run.ReadStatus(), lead + file.name() + cases[i].text) << i;
    EXPECT_FALSE(run.readingOK());
  }
}

// Each entry refuses a device as a file that cannot be opened: its read might never end.
TEST(Dispatch, DevicesFailAsTheOpen) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    for (int (MuSR_td_PSI_bin::*entry)(const char*) :
         {&MuSR_td_PSI_bin::read, &MuSR_td_PSI_bin::readbin, &MuSR_td_PSI_bin::readmdu}) {
      MuSR_td_PSI_bin run;
      EXPECT_EQ((run.*entry)(device), 1) << device;
      EXPECT_EQ(run.ReadStatus(), std::string("ERROR Open ") + device + " failed!");
    }
  }
}

TEST(Dispatch, ShortPsiHeaderAndMduHandOver) {
  std::vector<unsigned char> bytes = psibin_stream_bytes(ramp_run(1, 4));
  // One byte less than the 1024-byte header. The identifier is still intact, so the file is
  // recognised and fails as a short header (1), not as an unknown format (2).
  bytes.resize(1023);
  TempFile file(bytes);
  MuSR_td_PSI_bin run;
  EXPECT_EQ(run.read(file.path()), 1);
  EXPECT_EQ(run.ReadStatus(), "ERROR Reading " + file.name() + " header failed!");
  // The identifier sends the file on to the MDU reader, whose own 512-byte header cannot be filled
  // from four bytes. Code and text are the same as for a short PSI header.
  TempFile mdu({'T', '5', 0, 0}, "mdu");
  EXPECT_EQ(run.read(mdu.path()), 1);
  EXPECT_EQ(run.ReadStatus(), "ERROR Reading " + mdu.name() + " header failed!");
}

// Fills the header fields by byte offset and checks what the accessors return. The tables use
// different ranges, such as 10 and up for t0, 20 and up for first good and 100 and up for events,
// so a mixed-up offset gives a wrong value.
TEST(PsiBin, HeaderBecomesTheRunDescription) {
  PsiBinRun r = ramp_run(3, 20);
  r.set_text(138, "Ag sample ", 10);
  r.set_text(148, "300.00K", 10);
  r.set_text(158, "100G", 10);
  r.set_text(168, "100", 10);
  r.set_text(860, "a comment", 62);
  r.set_text(218, "06-JUL-12", 9);
  r.set_text(227, "07-JUL-12", 9);
  r.set_text(236, "16:05:55", 8);
  r.set_text(244, "16:14:25", 8);
  // The run number is a signed 16-bit word, so 0xFFFF comes back as -1.
  r.set_u16(6, 0xFFFF);
  r.set_s32(424, 123456);
  for (int i = 0; i < 16; ++i) {
    r.set_s32(296 + 4 * i, 100 + i);
    r.set_u16(458 + 2 * i, static_cast<uint16_t>(10 + i));
    r.set_u16(490 + 2 * i, static_cast<uint16_t>(20 + i));
    // Last good bins are signed as well: 0xFFFF - i is read as -1 - i, which gives -1, -2 and -3
    // for the three histograms.
    r.set_u16(522 + 2 * i, static_cast<uint16_t>(0xFFFF - i));
    r.set_f32(792 + 4 * i, 10.5f + i);
    r.set_text(948 + 4 * i, "ABCD", 4);
  }
  r.set_text(948 + 4, "F", 4);
  // The NUL after the F ends the name, so histogram 1 is called "F" while its neighbours keep all
  // four characters.
  r.header[948 + 4 + 1] = 0;
  for (int i = 0; i < 6; ++i) {
    r.set_s32(670 + 4 * i, i);
    r.set_text(924 + 4 * i, "s" + std::to_string(i), 4);
  }
  for (int i = 0; i < 12; ++i) {
    r.set_s32(360 + 4 * i, 60 + i);
    r.set_text(554 + 4 * i, "t" + std::to_string(i + 6), 4);
  }
  // These values are exact in binary, so the float fields can be compared with double literals
  // without a tolerance.
  for (int i = 0; i < 4; ++i) {
    r.set_f32(716 + 4 * i, 1.5f + i);
    r.set_f32(738 + 4 * i, 0.25f * i);
  }
  TempFile file(psibin_stream_bytes(r));
  RunProbe run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(std::string(run.formatId), "1N");
  EXPECT_EQ(run.get_runNumber_int(), -1);
  EXPECT_EQ(run.get_sample(), "Ag sample ");
  EXPECT_EQ(run.get_temp(), "300.00K   ");
  EXPECT_EQ(run.get_field(), "100G      ");
  EXPECT_EQ(run.get_orient(), "100       ");
  EXPECT_EQ(run.get_comment(), "a comment" + std::string(53, ' '));
  EXPECT_EQ(run.get_timeStart_vector(), (std::vector<std::string>{"06-JUL-12", "16:05:55"}));
  EXPECT_EQ(run.get_timeStop_vector(), (std::vector<std::string>{"07-JUL-12", "16:14:25"}));
  EXPECT_EQ(run.get_totalEvents_long(), 123456);
  EXPECT_EQ(run.get_numberHisto_int(), 3);
  EXPECT_EQ(run.get_histoLength_bin(), 20);
  EXPECT_EQ(run.get_t0_vector(), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(run.get_firstGood_vector(), (std::vector<int>{20, 21, 22}));
  EXPECT_EQ(run.get_lastGood_vector(), (std::vector<int>{-1, -2, -3}));
  EXPECT_EQ(run.get_eventsHisto_vector(), (std::vector<long>{100, 101, 102}));
  EXPECT_EQ(run.get_histoNames_vector(), (std::vector<std::string>{"ABCD", "F", "ABCD"}));
  // The double accessor returns the real t0 from the float table, 10.5 + 2, and not the integer t0
  // of 12.
  EXPECT_EQ(run.get_t0_double(2), 12.5);
  EXPECT_EQ(run.realT0[15], 25.5f);  // all 16 entries come from the header
  // The scalers come from two header tables joined into one list: six from offset 670, then twelve
  // from offset 360. Index 5 is therefore the last of the first table, and index 6 starts the
  // second with 60.
  EXPECT_EQ(run.get_numberScaler_int(), 18);
  EXPECT_EQ(run.get_scalers_vector()[5], 5);
  EXPECT_EQ(run.get_scalers_vector()[6], 60);
  EXPECT_EQ(run.get_scalers_vector()[17], 71);
  EXPECT_EQ(run.get_scalersNames_vector()[0], "s0  ");
  EXPECT_EQ(run.get_scalersNames_vector()[17], "t17 ");
  EXPECT_EQ(run.get_temperatures_vector(), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
  EXPECT_EQ(run.get_devTemperatures_vector(), (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(run.get_histo_int(2, 19), 2020);
  EXPECT_EQ(run.get_default_binning(), 1);
}

// A stored width other than zero is used as it is; a zero one is replaced by a width derived from
// the resolution code. That width doubles with each step of the code: 7.8125e-5 for 0, eight times
// as much, 6.25e-4, for 3, and half as much, 3.90625e-5, for -1.
TEST(PsiBin, BinWidth) {
  struct Case {
    float width_us;
    int code;
    uint32_t bits;
  };
  // Negative zero counts as zero too. In the last case the stored 0.2 wins over code 5.
  const Case cases[] = {
      {0.0f, 0, 0x38A3D70A},          {-0.0f, 0, 0x38A3D70A},
      {0.0f, 3, float_bits(6.25e-4)}, {0.0f, -1, float_bits(3.90625e-5)},
      {0.2f, 5, float_bits(0.2)},
  };
  for (const Case& c : cases) {
    PsiBinRun r = ramp_run(1, 4);
    r.set_f32(1012, c.width_us);
    r.set_u16(2, static_cast<uint16_t>(c.code));
    TempFile file(psibin_stream_bytes(r));
    RunProbe run;
    ASSERT_EQ(run.read(file.path()), 0);
    uint32_t bits;
    std::memcpy(&bits, &run.binWidth, 4);
    EXPECT_EQ(bits, c.bits) << c.code;
  }
  PsiBinRun r = ramp_run(1, 4);
  r.set_f32(1012, 0.0f);
  r.set_u16(2, 0);
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  // The width is held as a float, and its rounding shows once it is scaled to picoseconds in
  // double; hence the figure is not exactly 78.125.
  EXPECT_EQ(run.get_binWidth_ps(), 78.12499825377017);
}

// A NaN is a value, not zero: it is kept rather than replaced by the resolution code's width.
TEST(PsiBin, NanBinWidthIsKept) {
  PsiBinRun r = ramp_run(1, 4);
  r.set_f32(1012, std::nanf(""));
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_TRUE(std::isnan(run.get_binWidth_us()));
}

TEST(PsiBin, RecordStrideSkipsPadding) {
  // 2000 bins need two records of 1024 counts, so each histogram takes 2048 counts in the file, of
  // which 48 are padding. Histogram 1 starts at count 2048; a reader that stepped by 2000 would
  // return padding for its first bin.
  PsiBinRun r = ramp_run(2, 2000, 1024);
  std::vector<unsigned char> bytes = psibin_stream_bytes(r);
  for (int i = 0; i < 16; ++i) bytes.push_back(0xA5);  // ignored
  TempFile file(bytes);
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.get_histo_int(0, 1999), 2000);
  EXPECT_EQ(run.get_histo_int(1, 0), 1001);
  EXPECT_EQ(run.get_histo_int(1, 1999), 3000);
}

// The header tables for t0 and names have 16 entries, but a run may hold more histograms. Those
// from 16 on keep the values Clear gave them, while their counts are still read: bin 7 of
// histogram 19 is 19008.
TEST(PsiBin, TwentyHistogramsKeepClearedEntriesBeyondSixteen) {
  PsiBinRun r = ramp_run(20, 8, 8);
  for (int i = 0; i < 16; ++i) r.set_u16(458 + 2 * i, 3);
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.get_numberHisto_int(), 20);
  EXPECT_EQ(run.get_t0_int(15), 3);
  EXPECT_EQ(run.get_t0_int(16), 0);
  EXPECT_EQ(run.get_nameHisto(19), std::string(11, ' '));
  EXPECT_EQ(run.get_histo_int(19, 7), 19008);
}

TEST(PsiBin, MultiHistogramRecordsAndNoHistogram) {
  PsiBinRun r = ramp_run(1, 4);
  // Both faults are set at once, two histograms per record and no histograms at all. The expected
  // code 4 shows that the record layout is checked before the histogram count.
  r.set_u16(134, 2);
  r.set_u16(30, 0);
  r.set_text(138, "kept", 10);
  TempFile multi(psibin_stream_bytes(r), "multi");
  RunProbe run;
  {
    CaptureStdout out;
    EXPECT_EQ(run.read(multi.path()), 4);
    EXPECT_EQ(out.text(),
              "ERROR number of histograms/record not equals 1! Required algorithm is not "
              "implemented!\n");
  }
  EXPECT_EQ(run.ReadStatus(),
            "ERROR Algorithm to read multiple histograms in one block - necessary to read " +
                multi.name() + " - is not implemented!");
  // This refusal does not clear the object: the header fields decoded before it stay readable,
  // though no histogram storage is held.
  EXPECT_EQ(run.get_sample(), "kept      ");
  EXPECT_EQ(run.histo, nullptr);

  r.set_u16(134, 1);
  TempFile none(psibin_stream_bytes(r), "none");
  // The same object is read again with only the count of zero left as a fault, which gives code 5
  // and again keeps the header values.
  EXPECT_EQ(run.read(none.path()), 5);
  EXPECT_EQ(run.ReadStatus(), "ERROR Less than 1 histogram in " + none.name());
  EXPECT_EQ(run.get_runNumber_int(), 1234);
  EXPECT_EQ(run.get_binWidth_us(), 6.249999860e-4f);
  EXPECT_FALSE(run.readingOK());
}

TEST(PsiBin, ShortDataBlockClearsTheObject) {
  std::vector<unsigned char> bytes = psibin_stream_bytes(ramp_run(2, 300));
  // A single missing byte at the end of the data block is enough to fail the read.
  bytes.resize(bytes.size() - 1);
  TempFile file(bytes);
  RunProbe run;
  EXPECT_EQ(run.read(file.path()), 6);
  EXPECT_EQ(run.ReadStatus(), "ERROR Reading data in " + file.name() + " failed!");
  // The object is cleared together with its file name, yet the status text still names the file.
  EXPECT_EQ(run.Filename(), "?");
  EXPECT_TRUE(run.cleared_apart_from_name());
}

// A file cut at any byte fails: in the header with its text, in the data block cleared.
TEST(PsiBin, EveryTruncationFails) {
  const std::vector<unsigned char> whole = psibin_stream_bytes(ramp_run(2, 10, 8));
  // Ten bins in records of 8 take two records, so each of the two histograms holds 16 counts of 4
  // bytes after the 1024-byte header.
  ASSERT_EQ(whole.size(), 1024u + 2 * 16 * 4);
  for (size_t size = 0; size < whole.size(); ++size) {
    TempFile file(std::vector<unsigned char>(whole.begin(), whole.begin() + size));
    RunProbe run;
    // A file of exactly 1024 bytes has a whole header and no data, so it already belongs to the
    // data block failures with code 6.
    const bool in_header = size < 1024;
    EXPECT_EQ(run.read(file.path()), in_header ? 1 : 6) << size;
    EXPECT_EQ(run.ReadStatus(), in_header ? "ERROR Reading " + file.name() + " header failed!"
                                          : "ERROR Reading data in " + file.name() + " failed!")
        << size;
    EXPECT_FALSE(run.readingOK()) << size;
  }
}

// Headers whose sizes would take the reader outside its buffers are refused, cleared.
TEST(PsiBin, RefusesSizesBeyondItsBuffers) {
  struct Case {
    int histos, bins, data_records, record_bins, records_per_histo;
    std::string why;
  };
  // A histogram's reach is its start plus its bins. For two histograms of 300 bins with one
  // 256-count record each, the second starts at 256 and reaches 556, beyond the 512 counts of the
  // block. The int range is measured in bytes: 32768 records of 16384 counts are 2^29 counts, or
  // 2^31 bytes, one more than an int can hold.
  const Case cases[] = {
      {33, 4, 33, 4, 1, "33 histograms, more than 32"},
      {32767, 4, 32767, 4, 1, "32767 histograms, more than 32"},
      {1, 4, 32768, 16384, 1, "data block of 32768 records of 16384 counts exceeds the int range"},
      {1, 4, 65535, 65535, 1, "data block of 65535 records of 65535 counts exceeds the int range"},
      {1, 65535, 1, 256, 1, "histograms reach count 65535 beyond the data block of 256 counts"},
      {2, 300, 2, 256, 1, "histograms reach count 556 beyond the data block of 512 counts"},
      {1, 4, 0, 0, 0, "histograms reach count 4 beyond the data block of 0 counts"},
      {3, 4, 2, 4, 1, "histograms reach count 12 beyond the data block of 8 counts"},
  };
  for (const Case& c : cases) {
    // Starts from a small valid run and overwrites only the size words, so nothing else in the
    // header can cause the refusal.
    PsiBinRun r = ramp_run(1, 4, 4);
    r.set_u16(28, static_cast<uint16_t>(c.bins));
    r.set_u16(30, static_cast<uint16_t>(c.histos));
    r.set_u16(128, static_cast<uint16_t>(c.data_records));
    r.set_u16(130, static_cast<uint16_t>(c.record_bins));
    r.set_u16(132, static_cast<uint16_t>(c.records_per_histo));
    std::vector<unsigned char> bytes = psibin_stream_bytes(r);
    bytes.resize(1024 + 4 * 4096, 0);
    TempFile file(bytes);
    RunProbe run;
    // The sizes are refused with the header code 1, not with the 6 of a short data block.
    EXPECT_EQ(run.read(file.path()), 1) << c.why;
    EXPECT_EQ(run.ReadStatus(), "ERROR Reading " + file.name() + ": " + c.why);
    // Although the run itself is cleared, the file name is kept here.
    EXPECT_EQ(run.Filename(), file.name());
    run.filename = "?";
    EXPECT_TRUE(run.cleared_apart_from_name()) << c.why;
  }
}

// Sizes from 32768 on are unsigned words, as bingrab reads them.
TEST(PsiBin, SizesOf32768AndMoreAreUnsigned) {
  PsiBinRun r = ramp_run(2, 40000, 40000);
  // The run number stays signed where the sizes are not: 0x8000 reads as -32768.
  r.set_u16(6, 0x8000);
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0) << run.ReadStatus();
  EXPECT_EQ(run.get_histoLength_bin(), 40000);
  EXPECT_EQ(run.get_histo_int(1, 39999), 41000);
  EXPECT_EQ(run.get_runNumber_int(), -32768);
  // The histogram count is signed too. 0x8000 is negative and fails as less than one histogram
  // (5), not as more than 32.
  r.set_u16(30, 0x8000);
  TempFile negative(psibin_stream_bytes(r), "count");
  EXPECT_EQ(run.read(negative.path()), 5);
}

// Two limits at once: 32 histograms is the largest count accepted, and a length of zero is a valid
// run. Bin 0 is then already out of range, so the accessor returns 0.
TEST(PsiBin, ZeroLengthHistogramsAndThirtyTwo) {
  PsiBinRun r = ramp_run(32, 0, 4);
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.get_numberHisto_int(), 32);
  EXPECT_EQ(run.get_histoLength_bin(), 0);
  EXPECT_EQ(run.get_histo_int(0, 0), 0);
}

// Without a run, accessors that take a histogram index return -1 or an empty name, while counts
// and extrema return 0. A count of 0 therefore does not tell an empty bin from an invalid index.
TEST(Accessors, EmptyObject) {
  MuSR_td_PSI_bin run;
  EXPECT_EQ(run.get_t0_int(0), -1);
  EXPECT_EQ(run.get_t0_double(0), -1.0);
  EXPECT_EQ(run.get_firstGood_int(0), -1);
  EXPECT_EQ(run.get_lastGood_int(0), -1);
  EXPECT_EQ(run.get_eventsHisto_long(0), -1);
  EXPECT_EQ(run.get_nameHisto(0), "");
  EXPECT_EQ(run.get_histo_int(0, 0), 0);
  EXPECT_EQ(run.get_histo(0, 0), 0.0);
  EXPECT_EQ(run.get_max_t0_int(), 0);
  EXPECT_EQ(run.get_min_t0_int(), 0);
  EXPECT_EQ(run.get_min_lastGood_int(), 0);
  EXPECT_EQ(run.get_binWidth_ps(), 0.0);
  EXPECT_TRUE(run.get_t0_vector().empty());
  EXPECT_TRUE(run.get_temperatures_vector().empty());
  // Cleared dates and times are blanks of full width, nine and eight characters, not empty
  // strings.
  EXPECT_EQ(run.get_timeStart_vector(),
            (std::vector<std::string>{std::string(9, ' '), std::string(8, ' ')}));
  EXPECT_EQ(run.get_sample(), std::string(10, ' '));
  CaptureStdout out;
  run.Show();
  // The second line is the status text, which is empty before the first read.
  EXPECT_EQ(out.text(), "Filename is ?\n\n");
}

TEST(Accessors, IndicesExtremaAndSetters) {
  PsiBinRun r = ramp_run(3, 300);
  // The largest values sit in the middle histogram, so a search that looked only at the first or
  // the last one would fail.
  const int t0s[] = {100, 250, 180}, lasts[] = {-5, 40, 30};
  for (int i = 0; i < 3; ++i) {
    r.set_u16(458 + 2 * i, static_cast<uint16_t>(t0s[i]));
    r.set_u16(522 + 2 * i, static_cast<uint16_t>(lasts[i]));
  }
  r.set_s32(296, -7);
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.get_max_t0_int(), 250);
  EXPECT_EQ(run.get_min_t0_int(), 100);
  // The two-index forms look only at the histograms named: between 0 and 2 the larger t0 is 180,
  // although histogram 1 has 250.
  EXPECT_EQ(run.get_max_2_t0_int(0, 2), 180);
  EXPECT_EQ(run.get_min_2_t0_int(0, 2), 100);
  // An index outside the run gives -1 instead of a result from the one valid histogram.
  EXPECT_EQ(run.get_min_2_t0_int(0, 3), -1);
  EXPECT_EQ(run.get_max_2_lastGood_int(-1, 0), -1);
  EXPECT_EQ(run.get_max_2_lastGood_int(0, 1), 40);
  EXPECT_EQ(run.get_min_2_lastGood_int(1, 2), 30);
  EXPECT_EQ(run.get_max_lastGood_int(), 40);
  EXPECT_EQ(run.get_min_lastGood_int(), -5);
  EXPECT_EQ(run.get_eventsHisto_long(0), -7);
  EXPECT_EQ(run.get_eventsHisto_vector()[0], -7);
  EXPECT_EQ(run.get_histo_int(2, 299), 2300);
  EXPECT_EQ(run.get_histo(2, 299), 2300.0);
  EXPECT_EQ(run.get_histo_int(3, 0), 0);
  EXPECT_EQ(run.get_histo_int(0, 300), 0);
  EXPECT_EQ(run.get_histo_int(-1, 0), 0);
  EXPECT_EQ(run.get_histo_int(0, -1), 0);

  // Run numbers below 1 are refused with -1 and leave the stored number unchanged.
  EXPECT_EQ(run.put_runNumber_int(0), -1);
  EXPECT_EQ(run.put_runNumber_int(-5), -1);
  EXPECT_EQ(run.get_runNumber_int(), 1234);
  EXPECT_EQ(run.put_runNumber_int(1), 0);
  EXPECT_EQ(run.get_runNumber_int(), 1);
  // The bin value itself is stored as given, even a negative one; the refusals below come from the
  // histogram index.
  EXPECT_EQ(run.put_firstGood_int(0, -7), 0);
  EXPECT_EQ(run.get_firstGood_int(0), -7);
  EXPECT_EQ(run.put_lastGood_int(3, 10), -1);
  EXPECT_EQ(run.put_firstGood_int(-1, 10), -1);
  EXPECT_EQ(run.put_lastGood_int(2, 299), 0);
  EXPECT_EQ(run.get_lastGood_int(2), 299);
}

// The searches begin from fixed values, not from the first histogram. The smallest t0 starts at
// the histogram length, so t0s of 60 and 61 in a 50-bin run give 50; the largest last good bin
// starts at 0, so -3 and -4 give 0.
TEST(Accessors, ExtremaStartValues) {
  PsiBinRun r = ramp_run(2, 50);
  for (int i = 0; i < 2; ++i) {
    r.set_u16(458 + 2 * i, static_cast<uint16_t>(60 + i));
    r.set_u16(522 + 2 * i, static_cast<uint16_t>(-3 - i));
  }
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.get_min_t0_int(), 50);
  EXPECT_EQ(run.get_max_lastGood_int(), 0);
  // With one histogram left, the -4 of the second entry no longer counts and the smallest last
  // good bin is -3.
  r.set_u16(30, 1);
  for (int i = 0; i < 2; ++i) r.set_u16(458 + 2 * i, static_cast<uint16_t>(-2));
  TempFile one(psibin_stream_bytes(r), "one");
  ASSERT_EQ(run.read(one.path()), 0);
  EXPECT_EQ(run.get_max_t0_int(), 0);
  EXPECT_EQ(run.get_min_lastGood_int(), -3);
  EXPECT_EQ(run.get_max_lastGood_int(), 0);
}

TEST(Accessors, BinWidthUnitsAndDefaultBinning) {
  RunProbe run;
  // This width is a power of two, 2^-7, so the float holds it exactly and the scaled values can be
  // compared without rounding.
  run.binWidth = 0.0078125f;
  EXPECT_EQ(run.get_binWidth_ns(), 7.8125);
  EXPECT_EQ(run.get_binWidth_ps(), 7812.5);
  // A default binning below 1 is reported as 1, so callers can divide by it.
  run.defaultBinning = 0;
  EXPECT_EQ(run.get_default_binning(), 1);
  run.defaultBinning = -4;
  EXPECT_EQ(run.get_default_binning(), 1);
}

TEST(Show, PrintsTheWholeRun) {
  PsiBinRun r = ramp_run(1, 8);
  r.set_text(138, "Ag", 10);
  r.set_text(148, "5.0K", 10);
  r.set_text(158, "100G", 10);
  r.set_text(168, "up", 10);
  r.set_text(860, "c", 62);
  r.set_text(218, "06-JUL-12", 9);
  r.set_text(227, "07-JUL-12", 9);
  r.set_text(236, "16:05:55", 8);
  r.set_text(244, "16:14:25", 8);
  r.set_s32(424, 77);
  r.set_s32(296, 66);
  r.set_u16(458, 3);
  r.set_u16(490, 4);
  r.set_u16(522, 7);
  r.set_f32(792, 3.25f);
  r.set_text(948, "FWD", 4);
  // Only the second temperature is set, so the expected text also shows that the other three print
  // as 0.
  r.set_f32(716 + 4, 300.1234f);  // six significant digits
  r.set_f32(738 + 4, 0.25f);
  TempFile file(psibin_stream_bytes(r));
  MuSR_td_PSI_bin run;
  ASSERT_EQ(run.read(file.path()), 0);
  // Header texts are printed at their full field width, blanks included: ten characters for the
  // sample and 62 for the comment, hence the 61 blanks after the "c".
  std::string expected = "Filename is " + file.name() +
                         "\n"
                         "Format Identifier is 1N\n"
                         "Run number is  1234\n"
                         "Sample is      Ag        \n"
                         "Temperature is 5.0K      \n"
                         "Field is       100G      \n"
                         "Orientation is up        \n"
                         "Comment is     c" +
                         std::string(61, ' ') +
                         "\n"
                         "Start Date is  06-JUL-12\n"
                         "Start Time is  16:05:55\n"
                         "End Date is    07-JUL-12\n"
                         "End Time is    16:14:25\n"
                         "Bin width is   0.000625 [usec]\n"
                         "Number of histograms is 1\n"
                         "Histogram length is     8\n"
                         "Default binning is      1\n"
                         "Total number of events is 77\n"
                         "Histogram 0 Name is >FWD <  Events per histogram is 66\n"
                         "      real t0 is              3.25\n"
                         "      t0 is                   3\n"
                         "      first good bin is       4\n"
                         "      last good bin is        7\n"
                         "Number of scalers is 18\n";
  // The scaler names were not set, so they print as nothing between the brackets, yet each of the
  // 18 scalers still gets a line.
  for (int j = 0; j < 18; ++j)
    expected += "Scaler " + std::to_string(j) + " Name is ><   Value is 0\n";
  expected += "Number of temperatures is 4\n";
  for (int k = 0; k < 4; ++k)
    expected += k == 1 ? "Temperature 1 is 300.123   Deviation is 0.25\n"
                       : "Temperature " + std::to_string(k) + " is 0   Deviation is 0\n";
  CaptureStdout out;
  EXPECT_EQ(run.Show(), 0);
  EXPECT_EQ(out.text(), expected);
}

// After a failed read, Show prints the file name and the status text in place of the run's values.
TEST(Show, FailedReadPrintsTheStatus) {
  MuSR_td_PSI_bin run;
  run.read("missing.bin");
  CaptureStdout out;
  run.Show();
  EXPECT_EQ(out.text(), "Filename is missing.bin\nERROR Open missing.bin failed!\n");
}

// The codes are 1 without a good run, 2 for a buffer that is too small and 3 for a histogram index
// out of range. The capacity is counted in elements, so five bins need 5 and the whole run needs
// 10, for double and int32_t alike.
TEST(TorveCopy, CodesAndContents) {
  TempFile file(psibin_stream_bytes(ramp_run(2, 5)));
  MuSR_td_PSI_TORVE_bin run;
  double d[10];
  int32_t n[10];
  EXPECT_EQ(run.histogram_copy(d, 10, 0), 1);
  EXPECT_EQ(run.histogram_copy_all(n, 10), 1);
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.histogram_copy(d, 4, 0), 2);
  EXPECT_EQ(run.histogram_copy(d, 5, -1), 3);
  EXPECT_EQ(run.histogram_copy(d, 5, 2), 3);
  EXPECT_EQ(run.histogram_copy(n, 5, 1), 0);
  EXPECT_EQ(n[0], 1001);
  EXPECT_EQ(n[4], 1005);
  EXPECT_EQ(run.histogram_copy_all(d, 9), 2);
  EXPECT_EQ(run.histogram_copy_all(d, 10), 0);
  EXPECT_EQ(d[0], 1.0);
  // The histograms lie one after another, so histogram 1 starts at index 5, right after the five
  // bins of histogram 0.
  EXPECT_EQ(d[5], 1001.0);
  EXPECT_EQ(d[9], 1005.0);
  EXPECT_EQ(run.histogram_copy_all(n, 10), 0);
  EXPECT_EQ(n[9], 1005);
  // The failed read drops the run loaded before, so copying is back to code 1 and does not return
  // the old counts.
  run.read("missing.bin");
  EXPECT_EQ(run.histogram_copy(d, 10, 0), 1);
}

}  // namespace
