// The MDU reader ("M3", "T4", "T5"): members, status codes and texts, warnings, refusals.
#include <cstring>

#include "mdu_writer.h"
#include "run_files.h"

namespace {

// Gives each bin a value that names its place: bin b of histogram h holds 1000 * h + b + 1. Bin 9
// of histogram 1 is therefore 1010, and a count read into the wrong histogram or shifted by one
// bin shows up as a wrong number. The + 1 keeps real counts apart from zero-filled bins.
MduRun ramp(const std::string& format, int histos, int bins) {
  MduRun run = MduRun::make(format, histos, bins);
  for (int h = 0; h < histos; ++h)
    for (size_t b = 0; b < run.data_tags[h].counts.size(); ++b)
      run.data_tags[h].counts[b] = static_cast<int32_t>(1000 * h + b + 1);
  return run;
}

// What one read leaves outside the members: its return code, the status text, and whatever the
// reader printed. Warnings go to standard output and not into the status, so a read can return 0
// and still have text in printed.
struct Outcome {
  int code;
  std::string status, printed;
};

// The caller owns the probe, so its members can still be checked after the temporary file and the
// capture have gone out of scope. The capture has to exist before read() is called, or the
// warnings would escape it.
Outcome read_mdu(const MduRun& run, RunProbe& probe, const std::string& tag = "") {
  TempFile file(mdu_bytes(run), tag);
  CaptureStdout out;
  const int code = probe.read(file.path());
  return {code, probe.ReadStatus(), out.text()};
}

TEST(Mdu, T4RunBecomesMembers) {
  MduRun r = ramp("T4", 2, 10);
  r.set_text(52, "Ag", 10);
  r.set_text(62, "5.0K", 10);
  r.set_text(72, "100G", 10);
  r.set_text(82, "up", 10);
  // The text fields come back at full width, padding included: 11 characters of comment in a field
  // of 62 are followed by 51 blanks, and "Ag" in its field of 10 by eight.
  r.set_text(93, "the comment", 62);
  r.set_temperatures("1.5 2.5");
  r.set_dev_temperatures("0.1 0.2 0.3");
  // The scalers are 4-byte integers starting at byte 56 of the statistics record, so this sets
  // scaler 3, which is read back below.
  r.set_statistics_s32(56 + 4 * 3, 333);
  for (auto& tag : r.data_tags) {
    tag.t0 = 2;
    tag.first_good = 3;
    tag.last_good = 5;
  }
  RunProbe run;
  TempFile file(mdu_bytes(r));
  ASSERT_EQ(run.read(file.path()), 0);
  EXPECT_EQ(run.ReadStatus(), "SUCCESS");
  EXPECT_EQ(run.Filename(), file.name());
  EXPECT_EQ(std::string(run.formatId), "T4");
  EXPECT_EQ(run.get_runNumber_int(), 4321);
  EXPECT_EQ(run.get_timeStart_vector(), (std::vector<std::string>{"21-DEC-26", "12:34:56"}));
  EXPECT_EQ(run.get_timeStop_vector(), (std::vector<std::string>{"22-DEC-26", "01:02:03"}));
  EXPECT_EQ(run.get_sample(), "Ag        ");
  EXPECT_EQ(run.get_comment(), "the comment" + std::string(51, ' '));
  EXPECT_EQ(run.get_numberTemperature_int(), 2);
  EXPECT_EQ(run.get_temperatures_vector(), (std::vector<double>{1.5, 2.5}));
  // The expected values are float literals on purpose. The reader stores floats and the getter
  // widens them, and 0.1f widened to double is not equal to 0.1.
  EXPECT_EQ(run.get_devTemperatures_vector(), (std::vector<double>{0.1f, 0.2f}));
  // Deviations beyond the number of temperatures are dropped, not kept behind the count.
  EXPECT_EQ(std::vector<float>(run.temperatures, run.temperatures + 4),
            (std::vector<float>{1.5f, 2.5f, 0, 0}));
  EXPECT_EQ(std::vector<float>(run.devTemperatures, run.devTemperatures + 4),
            (std::vector<float>{0.1f, 0.2f, 0, 0}));
  EXPECT_EQ(run.get_numberScaler_int(), 16);
  EXPECT_EQ(run.get_scalersNames_vector()[15], "S15");
  EXPECT_EQ(run.get_scalers_vector()[3], 333);
  EXPECT_EQ(run.get_binWidth_us(), 9.765625e-5f);
  EXPECT_EQ(run.get_default_binning(), 1);
  EXPECT_EQ(run.get_numberHisto_int(), 2);
  EXPECT_EQ(run.get_histoLength_bin(), 10);
  EXPECT_EQ(run.get_histoNames_vector(), (std::vector<std::string>{"H0", "H1"}));
  EXPECT_EQ(run.get_histo_int(1, 9), 1010);
  EXPECT_EQ(run.get_t0_vector(), (std::vector<int>{2, 2}));
  EXPECT_EQ(run.get_firstGood_vector(), (std::vector<int>{3, 3}));
  EXPECT_EQ(run.get_lastGood_vector(), (std::vector<int>{5, 5}));
  // Good range 3..5, both ends in.
  EXPECT_EQ(run.get_eventsHisto_vector(), (std::vector<long>{4 + 5 + 6, 1004 + 1005 + 1006}));
  // The total adds up the good ranges of the selected histograms, 15 for H0 and 3015 for H1, not
  // all their bins.
  EXPECT_EQ(run.get_totalEvents_long(), 15 + 3015);
  EXPECT_EQ(run.realT0[0], 0.0f);
}

// The resolution code sits at byte 36 of the settings record and is read differently by format.
// For M3 each step of the code doubles the width, from 1.953125e-5 at 6 to 6.25e-4 at 11. For T4
// and T5 the width is proportional to the code: 25 gives 2.44140625e-5 and 100 gives four times
// that. The comparison is exact, so the reader's arithmetic must round to the same float as the
// literal.
TEST(Mdu, EveryFormatsBinWidths) {
  struct Case {
    const char* format;
    int code;
    float width;
  };
  const Case cases[] = {{"M3", 6, 1.953125e-5f},    {"M3", 7, 3.90625e-5f},
                        {"M3", 8, 7.8125e-5f},      {"M3", 9, 1.5625e-4f},
                        {"M3", 10, 3.125e-4f},      {"M3", 11, 6.25e-4f},
                        {"T4", 25, 2.44140625e-5f}, {"T4", 100, 9.765625e-5f},
                        {"T5", 200, 1.953125e-4f},  {"T5", 800, 7.8125e-4f}};
  for (const Case& c : cases) {
    MduRun r = ramp(c.format, 1, 4);
    r.set_settings_s32(36, c.code);
    RunProbe run;
    const Outcome o = read_mdu(r, run);
    EXPECT_EQ(o.code, 0) << c.format << c.code << o.status;
    EXPECT_EQ(run.binWidth, c.width) << c.format << c.code;
  }
}

TEST(Mdu, StatusCodesAndTexts) {
  struct Case {
    std::string label;
    std::string format;
    int code;
    std::string text;  // with N for the file name
    // Called after the run has been turned into bytes, so only changes to the byte vector reach
    // the file. The sizes it attacks are stored in the header: header record at 496, settings at
    // 500, tag at 504, statistics at 508.
    void (*damage)(MduRun&, std::vector<unsigned char>&);
  };
  using Bytes = std::vector<unsigned char>;
  const std::vector<Case> cases = {
      {"short header", "T4", 1, "ERROR Reading N header failed!",
       [](MduRun&, Bytes& b) { b.resize(511); }},
      {"header size", "M3", 1, "ERROR Reading N incorrect pTAFileHeaderRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 496, 513); }},
      {"tag size", "T5", 1, "ERROR Reading N incorrect pTATagRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 504, 64); }},
      {"M3 settings", "M3", 1, "ERROR Reading N incorrect pTASettingsRec size",
       [](MduRun&, Bytes& b) {
         // Both sizes are wrong here, and the expected text names the settings record, which fixes
         // the order of the checks: settings before statistics.
         put_u32le(b, 500, 1972);
         put_u32le(b, 508, 0);
       }},
      {"M3 statistics", "M3", 1, "ERROR Reading N incorrect pTAStatisticRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 508, 328); }},
      {"T4 settings", "T4", 1, "ERROR Reading N incorrect pTATDCSettingsRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 500, 0); }},
      {"T4 statistics", "T4", 1, "ERROR Reading N incorrect pTATDCStatisticRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 508, 201); }},
      {"T5 settings", "T5", 1, "ERROR Reading N incorrect pTATDC32SettingsRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 500, 1012); }},
      {"T5 statistics", "T5", 1, "ERROR Reading N incorrect pTATDC32StatisticRec size",
       [](MduRun&, Bytes& b) { put_u32le(b, 508, 200); }},
      {"short settings", "T5", 1, "ERROR Reading N settings failed!",
       [](MduRun&, Bytes& b) { b.resize(512 + 1971); }},
      {"short statistics", "T4", 1, "ERROR Reading N statistics failed!",
       [](MduRun&, Bytes& b) { b.resize(1724 - 1); }},
      {"M3 code 25", "M3", 1, "ERROR N settings resolution code failed!",
       [](MduRun&, Bytes& b) { put_u32le(b, 512 + 36, 25); }},
      {"T5 code 6", "T5", 1, "ERROR N settings resolution code failed!",
       [](MduRun&, Bytes& b) { put_u32le(b, 512 + 36, 6); }},
      {"short tag", "T4", 6, "ERROR Reading N tag failed!",
       [](MduRun&, Bytes& b) { b.resize(b.size() - 1); }},
      {"short counts", "T4", 6, "ERROR Reading N hist failed!",
       [](MduRun&, Bytes& b) { b.resize(1724 + 60 + 4 * 5); }},
  };
  for (const Case& c : cases) {
    MduRun r = ramp(c.format, 2, 8);
    std::vector<unsigned char> bytes = mdu_bytes(r);
    c.damage(r, bytes);
    TempFile file(bytes, c.label);
    std::string text = c.text;
    // Replaces the first capital N, which is the placeholder because neither "ERROR" nor "Reading"
    // contains one. A new text must not have a capital N ahead of it.
    text.replace(text.find('N'), 1, file.name());
    RunProbe run;
    EXPECT_EQ(run.readmdu(file.path()), c.code) << c.label;
    EXPECT_EQ(run.ReadStatus(), text) << c.label;
    EXPECT_FALSE(run.readingOK());
    // Code 6 stands for a failure in the data part, when members have already been filled from the
    // records before it. The reader then empties them and sets the name to "?". Failures in the
    // header, settings or statistics give code 1 and leave the file name in place.
    if (c.code == 6) {
      EXPECT_EQ(run.Filename(), "?") << c.label;
      run.filename = "?";
      EXPECT_TRUE(run.cleared_apart_from_name()) << c.label;
    } else {
      EXPECT_EQ(run.Filename(), file.name()) << c.label;
    }
    // The scalers are filled before the resolution code is checked, so they survive this failure,
    // while the histogram count is still 0.
    if (c.label == "T5 code 6") {
      EXPECT_EQ(run.get_numberScaler_int(), 32);
      EXPECT_EQ(run.get_scalersNames_vector()[31], "S31");
      EXPECT_EQ(run.get_numberHisto_int(), 0);
    }
  }
  RunProbe run;
  // A file that cannot be opened is reported with the path as it was passed in, the other errors
  // with the bare file name.
  EXPECT_EQ(run.readmdu("no/such.mdu"), 1);
  EXPECT_EQ(run.ReadStatus(), "ERROR Open no/such.mdu failed!");
  TempFile psi(std::vector<unsigned char>(600, 0), "psi");
  EXPECT_EQ(run.readmdu(psi.path()), 2);
  EXPECT_EQ(run.ReadStatus(), "ERROR Unknown file format in " + psi.name() + "!");
}

TEST(Mdu, SelectionListWarnings) {
  struct Case {
    std::string list;
    // Tags 16 and 31 of the last case are in range but hold no histogram in a run of six, so they
    // add no name and cause no warning.
    std::vector<int> selected;  // of the six M3 histogram tags
    std::string printed;
  };
  // An entry that cannot be read is not skipped: "2 x 7" reports the same rest "x 7" twice and
  // never reaches 7, and three trailing blanks give three equal warnings. Junk glued to a number
  // is ignored, so "4x" selects 4. 2147483648 does not fit an int and is reported as the negative
  // number it wraps to.
  const std::vector<Case> cases = {
      {"0 3 5", {0, 3, 5}, ""},
      {"0 3 5 ", {0, 3, 5}, "error reading \n"},
      {"0 3 5   ", {0, 3, 5}, "error reading   \nerror reading   \nerror reading   \n"},
      {"  1  2", {1, 2}, ""},
      {"", {}, "error reading \n"},
      {"40 1", {1}, "error 40 is out of range |0 - 31|\n"},
      {"-1", {}, "error -1 is out of range |0 - 31|\n"},
      {"2147483648 1", {1}, "error -2147483648 is out of range |0 - 31|\n"},
      {"2 x 7", {2}, "error reading x 7\nerror reading x 7\n"},
      {"4x 16 31", {4}, ""},
  };
  for (const Case& c : cases) {
    MduRun r = ramp("M3", 6, 8);
    r.set_selection(c.list);
    // Bytes 188 onwards hold the header's own histogram count. It has to agree with the selection,
    // or the reader would print a second warning about the difference and spoil the comparison of
    // printed.
    r.set_s32(188, static_cast<int>(c.selected.size()));
    RunProbe run;
    const Outcome o = read_mdu(r, run);
    ASSERT_EQ(o.code, 0) << c.list << o.status;
    EXPECT_EQ(o.printed, c.printed) << "[" << c.list << "]";
    std::vector<std::string> names;
    for (int k : c.selected) names.push_back("H" + std::to_string(k));
    EXPECT_EQ(run.get_histoNames_vector(), names) << c.list;
  }
}

TEST(Mdu, M3EmptySelectionReadsNoHistogram) {
  MduRun r = ramp("M3", 3, 8);
  r.set_selection("");
  RunProbe run;
  const Outcome o = read_mdu(r, run);
  ASSERT_EQ(o.code, 0);
  // Two warnings, but no error: the header still says 3 because only the selection was emptied.
  // For M3 an unselected histogram is left out altogether, unlike the T4 case further down.
  EXPECT_EQ(o.printed, "error reading \nNumber of found histos 0 and number in header 3 differ!\n");
  EXPECT_EQ(run.get_numberHisto_int(), 0);
  EXPECT_EQ(run.get_histoLength_bin(), 0);
  EXPECT_TRUE(run.readingOK());
}

TEST(Mdu, M3BinningLengthAndConversions) {
  MduRun r = ramp("M3", 2, 1000);
  r.set_settings_s32(36, 6);
  // The header's binning code. Together with resolution code 6 it gives a default binning of 4,
  // with resolution code 11 a binning of 1.
  r.set_s32(176, 0);
  for (auto& tag : r.data_tags) {
    tag.t0 = 10;
    tag.first_good = 12;
    tag.last_good = 100;
  }
  RunProbe run;
  const Outcome o = read_mdu(r, run);
  ASSERT_EQ(o.code, 0) << o.status;
  EXPECT_EQ(o.printed, "");
  EXPECT_EQ(run.get_histoLength_bin(), 1000);  // the tags span 1001 bins
  EXPECT_EQ(run.get_histo_int(0, 999), 1000);
  EXPECT_EQ(run.get_default_binning(), 4);
  // M3 tags count in coarse bins, which are converted with the binning of 4. t0 and the first good
  // bin go to the last fine bin of their group, 10 * 4 + 3 = 43 and 12 * 4 + 3 = 51, but the last
  // good bin goes to the first one, 100 * 4 = 400.
  EXPECT_EQ(run.get_t0_int(1), 43);
  EXPECT_EQ(run.get_firstGood_int(1), 51);
  EXPECT_EQ(run.get_lastGood_int(1), 400);
  r.set_settings_s32(36, 11);
  RunProbe coarse;
  ASSERT_EQ(read_mdu(r, coarse, "coarse").code, 0);
  EXPECT_EQ(coarse.get_default_binning(), 1);
  // With a binning of 1 a group is a single bin, and t0 stays as written.
  EXPECT_EQ(coarse.get_t0_int(0), 10);

  // The cut to 1000 bins belongs to M3: a T4 run spanning 1001 bins keeps them all.
  MduRun t = ramp("T4", 1, 1001);
  RunProbe tdc;
  ASSERT_EQ(read_mdu(t, tdc, "tdc").code, 0);
  EXPECT_EQ(tdc.get_histoLength_bin(), 1001);
}

// T4 keeps unselected histograms and appends "**" to their names, but leaves them out of the
// total. The ten-character name stays as it is, so missing marks do not prove that a histogram was
// selected.
TEST(Mdu, UnselectedTdcHistogramsAreMarked) {
  MduRun r = ramp("T4", 3, 8);
  r.set_selection("1");
  r.data_tags[0].name = r.settings_tags[0].name = "ABCD";
  r.data_tags[2].name = r.settings_tags[2].name = "0123456789";
  for (auto& tag : r.data_tags) tag.last_good = 7;
  RunProbe run;
  ASSERT_EQ(read_mdu(r, run).code, 0);
  EXPECT_EQ(run.get_histoNames_vector(), (std::vector<std::string>{"ABCD**", "H1", "0123456789"}));
  EXPECT_EQ(run.get_eventsHisto_long(0), 36);
  // Only H1 is selected: 8 * 1000 + 36 = 8036. The 36 events of the first histogram are still
  // available on their own.
  EXPECT_EQ(run.get_totalEvents_long(), 8036);

  r.set_selection("");
  RunProbe none;
  ASSERT_EQ(read_mdu(r, none, "none").code, 0);
  EXPECT_EQ(none.get_totalEvents_long(), 0);
  EXPECT_EQ(none.get_eventsHisto_long(1), 8036);
}

TEST(Mdu, T5SelectsTagThirtyOneAndZeroSpanTagsAreNoHistograms) {
  MduRun r = ramp("T5", 32, 4);
  r.set_selection("31");
  r.set_histo(5, 3, 3);  // 'P' but a single bin: no counts follow
  RunProbe run;
  ASSERT_EQ(read_mdu(r, run).code, 0);
  // Tag 5 yields no histogram, so every later one moves down by one index: tag 6 is found at 5 and
  // tag 31 at 30. Histogram indices are not tag numbers.
  EXPECT_EQ(run.get_numberHisto_int(), 31);
  EXPECT_EQ(run.get_nameHisto(30), "H31");
  EXPECT_EQ(run.get_nameHisto(5), "H6**");
  EXPECT_EQ(run.get_histo_int(30, 3), 31004);
}

TEST(Mdu, FirstBinFillsLeadingZeros) {
  MduRun r = ramp("T4", 1, 10);
  r.set_histo(0, 4, 9);
  // The tag stores only the six counts of bins 4 to 9. The reader has to place them from bin 4 on
  // and put zeros in bins 0 to 3.
  for (int b = 0; b < 6; ++b) r.data_tags[0].counts[b] = 10 + b;
  r.data_tags[0].last_good = 9;
  RunProbe run;
  ASSERT_EQ(read_mdu(r, run).code, 0);
  EXPECT_EQ(run.get_histo_int(0, 3), 0);
  EXPECT_EQ(run.get_histo_int(0, 4), 10);
  EXPECT_EQ(run.get_histo_int(0, 9), 15);
  EXPECT_EQ(run.get_eventsHisto_long(0), 10 + 11 + 12 + 13 + 14 + 15);
}

// Files whose data part does not match the settings record are refused before anything is
// read or written outside the histograms and the counts buffer.
TEST(Mdu, RefusesTagsThatDoNotMatch) {
  struct Case {
    std::string label;
    int code;
    std::string text;
    std::string printed;
    // Called before the bytes are written, unlike the damage in the status test, so the file is
    // well formed and only its tags contradict each other. Changes to settings_tags are refused
    // with code 1, changes to data_tags with code 6.
    void (*damage)(MduRun&);
    const char* format = "T4";
  };
  const std::vector<Case> cases = {
      {"negative last bin", 1, "ERROR Reading N settings tag 1: last bin -2 is negative", "",
       [](MduRun& r) {
         r.settings_tags[1].first_bin = -5;
         r.settings_tags[1].last_bin = -2;
       }},
      {"length past the int range", 1,
       "ERROR Reading N settings: histogram length 2147483647 exceeds the 687 counts the file can "
       "hold",
       "Different histogram lengths!\n",
       [](MduRun& r) { r.settings_tags[0].last_bin = 2147483646; }},
      {"length beyond the file", 1,
       "ERROR Reading N settings: histogram length 500000003 exceeds the 677 counts the file can "
       "hold",
       "",
       [](MduRun& r) {
         // The length is the last bin plus one, 500000003, although each tag carries just three
         // counts. The limit is the file size in 4-byte units: 1724 bytes of leading records, 16
         // tags of 60 and 24 bytes of counts make 2708, or 677 counts.
         r.set_histo(0, 500000000, 500000002);
         r.set_histo(1, 500000000, 500000002);
       }},
      {"binning", 1, "ERROR N settings binning code failed!", "",
       [](MduRun& r) { r.set_s32(176, 31); }, "M3"},
      {"negative first bin", 6, "ERROR Reading N tag 0: first bin -1 is negative", "",
       [](MduRun& r) {
         r.data_tags[0].first_bin = -1;
         // Bins -1 to 7 are nine counts. Resizing keeps the counts in step with the tag, so that
         // the negative first bin is the only thing to refuse.
         r.data_tags[0].counts.resize(9);
       }},
      {"counts short of the length", 6, "ERROR Reading N tag 1: 6 counts do not cover bins 0 to 7",
       "",
       [](MduRun& r) {
         r.data_tags[1].last_bin = 5;
         r.data_tags[1].counts.resize(6);
       }},
      {"counts beyond the buffer", 6, "ERROR Reading N tag 1: 12 counts exceed the buffer of 8", "",
       [](MduRun& r) {
         r.data_tags[1].last_bin = 11;
         r.data_tags[1].counts.resize(12);
       }},
      {"surplus histogram tag", 6,
       "ERROR Reading N tag 2: more histogram tags than the 2 of the settings record", "",
       [](MduRun& r) { r.data_tags[2] = r.data_tags[1]; }},
      {"missing histogram tag", 6,
       "ERROR Reading N: the data part holds 1 of the 2 histograms of the settings record", "",
       [](MduRun& r) { r.data_tags[1].type = 'S'; }},
      {"counts beyond the file", 6, "ERROR Reading N hist failed!", "",
       [](MduRun& r) { r.data_tags[0].last_bin = 2000000000; }},
  };
  for (const Case& c : cases) {
    MduRun r = ramp(c.format, 2, 8);
    c.damage(r);
    TempFile file(mdu_bytes(r), c.label);
    std::string text = c.text;
    text.replace(text.find('N'), 1, file.name());
    RunProbe run;
    CaptureStdout out;
    EXPECT_EQ(run.read(file.path()), c.code) << c.label;
    EXPECT_EQ(run.ReadStatus(), text) << c.label;
    EXPECT_EQ(out.text(), c.printed) << c.label;
    EXPECT_FALSE(run.readingOK());
    if (c.code == 6) {
      EXPECT_TRUE(run.cleared_apart_from_name()) << c.label;
    }
    EXPECT_LE(run.get_numberHisto_int(), 32);
  }
}

TEST(Mdu, DifferentLengthsKeepTheFirst) {
  MduRun r = ramp("T4", 2, 8);
  // Only the settings copy of the tag changes. The length is taken from tag 0, and the data part
  // still holds 8 counts for each histogram, so the read succeeds with a warning.
  r.settings_tags[1].last_bin = 5;
  RunProbe run;
  const Outcome o = read_mdu(r, run);
  EXPECT_EQ(o.code, 0) << o.status;
  EXPECT_EQ(o.printed, "Different histogram lengths!\n");
  EXPECT_EQ(run.get_histoLength_bin(), 8);
}

TEST(Mdu, TemperaturesWithoutValues) {
  MduRun r = ramp("T4", 1, 4);
  r.set_temperatures("");
  r.set_dev_temperatures("0.5 0.5");
  RunProbe run;
  ASSERT_EQ(read_mdu(r, run).code, 0);
  EXPECT_EQ(run.get_numberTemperature_int(), 0);
  EXPECT_TRUE(run.get_devTemperatures_vector().empty());
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(run.temperatures[k], 0.0f) << k;
    EXPECT_EQ(run.devTemperatures[k], 0.0f) << k;
  }
  // There is room for four temperatures, and the fifth is dropped. The number of deviations
  // follows the number of temperatures, so an unreadable deviation text gives four zeros and not
  // an empty list.
  r.set_temperatures("1 2 3 4 5");
  r.set_dev_temperatures("x");
  RunProbe four;
  ASSERT_EQ(read_mdu(r, four, "four").code, 0);
  EXPECT_EQ(four.get_temperatures_vector(), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(four.get_devTemperatures_vector(), (std::vector<double>{0, 0, 0, 0}));
}

// A file cut at any byte fails with the code and text of the record it ends in, and leaves no
// read outside the reader's buffers behind (the sanitizer builds run this too).
TEST(Mdu, EveryTruncationFailsWithItsRecordsText) {
  const MduRun r = ramp("T4", 2, 3);
  const std::vector<unsigned char> whole = mdu_bytes(r);
  // end is the first byte behind the record, so a file of exactly 512 bytes has a complete header
  // and already fails in the settings.
  struct Region {
    size_t end;
    int code;
    std::string text;
  };
  std::vector<Region> regions = {{512, 1, "header failed!"},
                                 {512 + 1012, 1, "settings failed!"},
                                 {512 + 1012 + 200, 1, "statistics failed!"}};
  size_t end = regions.back().end;
  for (const MduTag& tag : r.data_tags) {
    regions.push_back({end += 60, 6, "tag failed!"});
    // Only tags of type 'P' are followed by counts, 4 bytes each. The other tags are 60 bytes and
    // nothing more.
    if (tag.type == 'P') regions.push_back({end += 4 * tag.counts.size(), 6, "hist failed!"});
  }
  // Guards the table itself: if the regions did not add up to the file written, the loop below
  // would compare against the wrong texts.
  ASSERT_EQ(end, whole.size());
  size_t region = 0;
  // Starts with an empty file and stops one byte short of the whole one, which would read without
  // error. Sizes only grow, so region never has to move back.
  for (size_t size = 0; size < whole.size(); ++size) {
    while (size >= regions[region].end) ++region;
    TempFile file(std::vector<unsigned char>(whole.begin(), whole.begin() + size));
    RunProbe run;
    CaptureStdout out;
    EXPECT_EQ(run.readmdu(file.path()), regions[region].code) << size;
    EXPECT_EQ(run.ReadStatus(), "ERROR Reading " + file.name() + " " + regions[region].text)
        << size;
    EXPECT_FALSE(run.readingOK()) << size;
  }
}

}  // namespace
