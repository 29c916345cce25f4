// The NeXus reader on files written through libNeXus: layouts, entry order, bad shapes and types.
#include <napi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "getnexusdata.h"
#include "gtest/gtest.h"
#include "nexus_writer.h"
#include "printed_text.h"
#include "reader_result.h"

namespace {

// Writes small NeXus files from lists of text statements, reads them back with getnexusdata and
// compares counts, run information, header rows and printed text. A test starts from the "emu" or
// "riken" preset, swaps single statements through Edits, and passes the lines to write_and_read,
// which creates the file, reads it and deletes it. Refused files return -1 and end their output
// with the line built by invalid; files that cannot be opened return 1. Beside these, decode_date
// is tested on its own and the attribute listing directly through libNeXus.
typedef std::vector<std::string> Lines;

// The process id separates test processes running side by side, and the name separates the cases.
// The reader's messages repeat this path, so expected texts must be built from the same name as
// the file.
std::string temp_path(const std::string& name) {
  return "nexus_reader_test_" + std::to_string(getpid()) + "_" + name;
}

typedef ReaderResult Read;

// The '#' is the filler of the header rows: a row still showing it was never written by the
// reader.
Read read_file(const std::string& path) { return call_reader(getnexusdata, path, '#'); }

Read write_and_read(const std::string& name, bool hdf5, const Lines& lines) {
  const std::string path = temp_path(name);
  const std::string error = write_nexus(path, hdf5, lines);
  // A write error is recorded with its text, but the read goes on, so a failing case can report
  // both.
  EXPECT_EQ(error, "");
  Read r = read_file(path);
  std::remove(path.c_str());
  return r;
}

// Each pair holds a complete statement and what takes its place. An empty list deletes the
// statement, and a list that repeats it inserts neighbours: deleting kStart and replacing kStop by
// kStop, kStart swaps the two.
typedef std::vector<std::pair<std::string, Lines>> Edits;

// The lines with each statement named in edits replaced by its statements.
Lines edited(const Lines& lines, const Edits& edits) {
  Lines out;
  for (const std::string& l : lines) {
    bool replaced = false;
    for (const auto& e : edits)
      if (l == e.first) {
        out.insert(out.end(), e.second.begin(), e.second.end());
        replaced = true;
        // The first matching edit wins, and its replacements are not searched again, which lets a
        // statement appear in its own replacement.
        break;
      }
    if (!replaced) out.push_back(l);
  }
  return out;
}

// The presets are made for 2 histograms of 3 bins; the shapes in the expected messages rest on
// these numbers.
Lines emu_with(const Edits& edits) { return edited(nexus_preset("emu", 2, 3), edits); }
Lines riken_with(const Edits& edits) { return edited(nexus_preset("riken", 2, 3), edits); }

// The closing line of every refusal, built from the short file name so that it carries the same
// path as the file written.
std::string invalid(const std::string& name) {
  return "Invalid nexus file " + temp_path(name) + "\n";
}

// The text is split at a blank or a 'T'; without either the result is 1 and nothing is written. A
// date of ten characters with dashes is converted, a shorter one such as "2008-5-7" is copied and
// padded. Result 2 means the dashes are missing and 3 that the month is not 1 to 12. A time over 8
// characters gives 4, but by then the date has been written.
TEST(DecodeDate, Table) {
  struct Case {
    const char* text;
    int result;
    const char* date;  // 9 characters, or "" when unwritten
    const char* time;  // 8 characters, or "" when unwritten
  } cases[] = {
      {"2008-05-07 13:45:10", 0, "07-MAY-08", "13:45:10"},
      {"2008-05-07T13:45:10", 0, "07-MAY-08", "13:45:10"},
      {"07-MAY-08 13:45:10", 0, "07-MAY-08", "13:45:10"},
      {"2008-5-7 10:00:00", 0, "2008-5-7 ", "10:00:00"},
      {"2008/05/07 10:00:00", 2, "", ""},
      {"2008-00-07 10:00:00", 3, "", ""},
      {"2008-13-07 10:00:00", 3, "", ""},
      {"2008-05-07 13:45:10.25", 4, "07-MAY-08", ""},
      {"2008-05-07 ", 0, "07-MAY-08", "        "},
      {"20080507", 1, "", ""},
      {" 10:00", 0, "         ", "10:00   "},
      {"1999-12-31 23:59", 0, "31-DEC-99", "23:59   "},
  };
  for (const Case& c : cases) {
    char date[10], time[9];
    // The filler tells an untouched row from one padded with blanks, which the table keeps apart
    // as "" and a row of blanks.
    std::memset(date, '#', sizeof date);
    std::memset(time, '#', sizeof time);
    EXPECT_EQ(decode_date(c.text, date, time), c.result) << c.text;
    EXPECT_EQ(std::string(date, 9), *c.date ? c.date : "#########") << c.text;
    EXPECT_EQ(std::string(time, 8), *c.time ? c.time : "########") << c.text;
    // Nine and eight characters are written without a terminator, so the byte behind each must
    // keep its filler.
    EXPECT_EQ(date[9], '#');
    EXPECT_EQ(time[8], '#');
  }
}

TEST(NexusReader, EmuMusrFile) {
  Read r = write_and_read("emu.nxs", false, nexus_preset("emu", 2, 3));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.counts, (std::vector<int32_t>{1, 2, 3, 1001, 1002, 1003}));
  EXPECT_EQ(r.info.histo_count, 2);
  EXPECT_EQ(r.info.histo_length, 3);
  EXPECT_EQ(r.info.bin_width, 16000.0);
  // The preset's 7 "daereads" times its 6 "frames".
  EXPECT_EQ(r.info.aux_count, 42);
  // Name and shape take ten columns each. The temperature then ends in column 26 and the magnetic
  // field in column 34, the same columns the ISIS reader uses.
  EXPECT_EQ(std::string(r.head.summary_line), "Cu        disc         300K    100G     ");
  EXPECT_EQ(std::string(r.head.comment_line), "EMU test run" + std::string(50, ' '));
  EXPECT_EQ(std::string(r.head.start_date), "07-MAY-08");
  EXPECT_EQ(std::string(r.head.start_time), "13:45:10");
  EXPECT_EQ(std::string(r.head.stop_date), "07-MAY-08");
  EXPECT_EQ(std::string(r.head.stop_time), "14:00:00");
}

TEST(NexusReader, RikenFile) {
  Read r = write_and_read(
      "riken.nxs", false,
      riken_with({{"data counts int32 1x2x3 ramp", {"data counts int32 2x2x3 ramp"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  // The first two dimensions are multiplied into the histogram count: 2x2x3 gives 4 histograms of
  // 3 bins.
  EXPECT_EQ(r.info.histo_count, 4);
  EXPECT_EQ(r.info.histo_length, 3);
  EXPECT_EQ(r.info.aux_count, 0);
  // The file stores the resolution as a 32-bit float, so the expected value starts from 0.025f;
  // the double 0.025 would differ in the last digits and fail the exact comparison.
  EXPECT_EQ(r.info.bin_width, static_cast<double>(0.025f) * 1000.0);
  // Index 3 opens the second histogram, and index 11 is the last bin of the fourth: 3 x 1000 + 3.
  EXPECT_EQ(r.counts[3], 1001);
  EXPECT_EQ(r.counts[11], 3003);
  // 12.345678 printed "%6g" is '12.3457', cut to 6; "kelvin" gives 'K'.
  EXPECT_EQ(std::string(r.head.summary_line), "ZnO powder sample   12.345K    100G     ");
  EXPECT_EQ(std::string(r.head.stop_date), "08-MAY-08");
  EXPECT_EQ(std::string(r.head.stop_time), "01:02:03");
}

// Files the reader refuses: the statements changed in the preset, and the lines printed before
// the closing "Invalid nexus file" line.
struct Refusal {
  // Serves as file name and as the test name's suffix, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  bool riken;
  Edits edits;
  // Empty where the reader gives no reason of its own and prints just the closing line.
  std::string printed;
};

// Carries no state; it only lets one test body run once for each Refusal, so each case passes or
// fails under its own name.
class NexusRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(NexusRefusal, PrintsReasonAndInvalidFile) {
  const Refusal& c = GetParam();
  const std::string name = std::string(c.name) + ".nxs";
  Read r = write_and_read(name, false, c.riken ? riken_with(c.edits) : emu_with(c.edits));
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.printed, c.printed + invalid(name));
}

// These constants repeat preset statements word for word, because they serve as keys in Edits.
// Changing the preset's wording means changing them too, or the edits stop taking effect.
const std::string kCounts = "data counts int32 2x3 ramp";
const std::string kStart = "text start_time 2008-05-07T13:45:10";
const std::string kStop = "text stop_time 2008-05-07T14:00:00";
const std::string kNumber = "attr number int32 2";
const std::string kLength = "attr length int32 3";
const std::string kField = "data magnetic_field float32 1 100";
const std::string kRikenCounts = "data counts int32 1x2x3 ramp";
// 1025 x 1024 is 1049600, which is 1024 above the limit. The EMU case reaches it through
// attributes and the RIKEN case through the dimensions 1025x1x1024, with the same message.
const std::string kLimitLine =
    "Unsupported data format: 1025 hystograms 1024 channels each, total = 1049600, max number "
    "allowed is 1048576\n";

// Takes the count as text, since it only goes into the expected message.
std::string not_one(const char* name, const char* values) {
  return std::string("Unsupported \"") + name + "\" data section: " + values +
         " values where one belongs\n";
}

// Shapes need more than a comparison of the product. 65536 x 65536 is 4294967296, whose low 32
// bits are zero, so a 32-bit product would look harmless; -2 x -3 is 6, far below the limit, yet
// refused. The counts must also agree with the attributes: 2x4 holds 8 values and 2x2 holds 4,
// where 2 histograms of 3 bins need 6. Several cases move a statement without changing it, because
// the reader searches forward and misses an entry that stands before its expected place.
INSTANTIATE_TEST_SUITE_P(
    Cases, NexusRefusal,
    ::testing::Values(
        // The key search rewinds and finds "stop_time", but the next-form search after
        // "start_time" does not.
        Refusal{"stop_first", false, {{kStart, {}}, {kStop, {kStop, kStart}}}, ""},
        Refusal{"length_first", false, {{kNumber, {}}, {kLength, {kLength, kNumber}}}, ""},
        Refusal{"shape_before_field",
                false,
                {{"text shape disc", {}}, {kField, {"text shape disc", kField}}},
                ""},
        Refusal{"notes_too_long",
                false,
                {{"text notes EMU test run", {"text notes " + std::string(129, 'n')}}},
                ""},
        Refusal{
            "start_too_long", false, {{kStart, {"text start_time " + std::string(128, '1')}}}, ""},
        Refusal{"name_not_text", false, {{"text name Cu", {"data name int32 1 5"}}}, ""},
        Refusal{"name_rank2", false, {{"text name Cu", {"data name char 2x3 abc"}}}, ""},
        Refusal{"no_frames", false, {{"data frames int32 1 6", {}}}, ""},
        Refusal{"temperature_text",
                false,
                {{"data temperature float32 1 300", {"text temperature 300"}}},
                "Unsupported \"temperature\" data section: text where a number belongs\n"},
        Refusal{"temperature_array",
                false,
                {{"data temperature float32 1 300", {"data temperature float32 3 300"}}},
                not_one("temperature", "3")},
        Refusal{"frames_fraction",
                false,
                {{"data frames int32 1 6", {"data frames float64 1 6.5"}}},
                "Unsupported \"frames\" data section: 6.5 is not a 32-bit integer\n"},
        Refusal{"resolution_huge",
                false,
                {{"data resolution int32 1 16000", {"data resolution float64 1 1e12"}}},
                "Unsupported \"resolution\" data section: 1e+12 is not a 32-bit integer\n"},
        Refusal{"resolution_pair",
                false,
                {{"data resolution int32 1 16000", {"data resolution int32 2 16000"}}},
                not_one("resolution", "2")},
        Refusal{"counts_float",
                false,
                {{kCounts, {"data counts float32 2x3 1", kNumber, kLength}}},
                "Unsupported \"counts\" data section: data type 5, 32-bit integers expected\n"},
        Refusal{"counts_int16",
                false,
                {{kCounts, {"data counts int16 2x3 1"}}},
                "Unsupported \"counts\" data section: data type 22, 32-bit integers expected\n"},
        Refusal{"counts_more_than_attributes",
                false,
                {{kCounts, {"data counts int32 2x4 ramp"}}},
                "Unsupported \"counts\" data section: 8 values for 2 histograms of 3 bins\n"},
        Refusal{"counts_fewer_than_attributes",
                false,
                {{kCounts, {"data counts int32 2x2 ramp"}}},
                "Unsupported \"counts\" data section: 4 values for 2 histograms of 3 bins\n"},
        Refusal{"number_array",
                false,
                {{kNumber, {"attr number int32 2 2 2"}}},
                "Unsupported \"counts\" attribute \"number\": 3 values where one belongs\n"},
        Refusal{"length_array",
                false,
                {{kLength, {"attr length int32 3 3"}}},
                "Unsupported \"counts\" attribute \"length\": 2 values where one belongs\n"},
        Refusal{"number_int16", false, {{kNumber, {"attr number int16 2"}}}, ""},
        Refusal{"too_many_counts",
                false,
                {{kNumber, {"attr number int32 1025"}}, {kLength, {"attr length int32 1024"}}},
                kLimitLine},
        Refusal{
            "product_beyond_int",
            false,
            {{kNumber, {"attr number int32 65536"}}, {kLength, {"attr length int32 65536"}}},
            "Unsupported data format: 65536 hystograms 65536 channels each, total = 4294967296, "
            "max number allowed is 1048576\n"},
        Refusal{"negative_shape",
                false,
                {{kNumber, {"attr number int32 -2"}}, {kLength, {"attr length int32 -3"}}},
                "Unsupported data format: -2 hystograms -3 channels each, total = 6, max number "
                "allowed is 1048576\n"},
        Refusal{"no_beam", false, {{"group beam NXbeam", {"group beam NXbeams"}}}, ""},
        Refusal{"sample_class_lower",
                false,
                {{"group sample NXSample", {"group sample NXsample"}}},
                ""},
        Refusal{"riken_rank1",
                true,
                {{kRikenCounts, {"data counts int32 6 ramp"}}},
                "Unknown format of rank-1 \"counts\" data section\n"},
        Refusal{"riken_rank4",
                true,
                {{kRikenCounts, {"data counts int32 1x1x2x3 ramp"}}},
                "Unknown format of rank-4 \"counts\" data section\n"},
        Refusal{
            "riken_limit", true, {{kRikenCounts, {"data counts int32 1025x1x1024 1"}}}, kLimitLine},
        Refusal{"riken_counts_float",
                true,
                {{kRikenCounts, {"data counts float64 1x2x3 1"}}},
                "Unsupported \"counts\" data section: data type 6, 32-bit integers expected\n"},
        Refusal{"riken_resolution_array",
                true,
                {{"data histogram_resolution float32 1 0.025",
                  {"data histogram_resolution float32 2 0.025"}}},
                not_one("histogram_resolution", "2")}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A single value of another numeric type is read as what it is: older files store "resolution"
// as a 32-bit float.
TEST(NexusReader, SingleValuesOfOtherNumericTypes) {
  // The counterpart of the refused fraction 6.5 and the too large 1e12: a number in another type
  // is accepted when its value suits the use, and the temperature may keep its decimals.
  Read r = write_and_read(
      "types.nxs", false,
      emu_with({{"data resolution int32 1 16000", {"data resolution float32 1 16000"}},
                {"data temperature float32 1 300", {"data temperature float64 1 4.25"}},
                {"data daereads int32 1 7", {"data daereads int16 1 7"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(r.info.bin_width, 16000.0);
  EXPECT_EQ(r.info.aux_count, 42);
  // 27 characters reach exactly to the unit letter in column 26.
  EXPECT_EQ(std::string(r.head.summary_line, 27), "Cu        disc        4.25K");
}

// daereads x frames beyond the int range gives aux_count 0: nobody reads it.
TEST(NexusReader, AuxCountBeyondIntIsZero) {
  // 65536 x -65536 is -4294967296, below the smallest int, though each factor fits by itself. The
  // file is still read successfully.
  Read r = write_and_read("aux.nxs", false,
                          emu_with({{"data daereads int32 1 7", {"data daereads int32 1 65536"}},
                                    {"data frames int32 1 6", {"data frames int32 1 -65536"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(r.info.aux_count, 0);
}

TEST(NexusReader, TextFieldsCutPaddedAndTerminatorBlanked) {
  // The notes are 125 + 3 = 128 characters, the longest accepted; 129 are refused in the
  // "notes_too_long" case. The row keeps the first 62, so the "end" must not appear. The name
  // carries a terminator of its own, which has to come out as a blank rather than end the row
  // early.
  Read r = write_and_read(
      "texts.nxs", false,
      emu_with({{"text name Cu", {"text name abc\\0"}},
                {"text notes EMU test run", {"text notes " + std::string(125, 'x') + "end"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(std::string(r.head.summary_line, 10), "abc       ");
  EXPECT_EQ(std::string(r.head.comment_line), std::string(62, 'x'));
}

// The data set search passes over a group and over names that only look alike; the group search
// passes over a data set and a group of another class of the wanted name.
TEST(NexusReader, SearchesPassOverEntriesOfOtherKinds) {
  // The decoys differ from the wanted entry in one respect each: "notes" as a group, "Notes" in
  // case, "notes_1" by a suffix, and "sample" once as a data set and once with the class NXsample
  // instead of NXSample. All stand before the real entry, so taking the first near match would
  // fail.
  Read r = write_and_read("kinds.nxs", false,
                          emu_with({{"text notes EMU test run",
                                     {"group notes NXnote", "end", "text Notes upper",
                                      "text notes_1 suffixed", "text notes the notes"}},
                                    {"group sample NXSample",
                                     {"text sample data set", "group sample NXsample", "end",
                                      "group sample NXSample"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(std::string(r.head.comment_line), "the notes" + std::string(53, ' '));
  EXPECT_EQ(std::string(r.head.summary_line, 20), "Cu        disc      ");
}

TEST(NexusReader, UnitsMissingOrOfOtherType) {
  Read r = write_and_read(
      "units.nxs", false,
      emu_with({{"attr units text K", {"attr units int32 5"}}, {"attr units text Gauss", {}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  // The numbers stay where they are, and columns 26 and 34, which would hold the unit letters,
  // remain blank. A missing unit is no reason to refuse the file.
  EXPECT_EQ(std::string(r.head.summary_line).substr(20), "   300     100      ");
}

// Dates that do not convert give blank rows; a time too long leaves the date converted.
TEST(NexusReader, UnconvertedDatesLeaveBlankRows) {
  // 127 characters are the longest start time accepted; at 128 the file itself is refused. Having
  // no blank or 'T', the text cannot be split, so both start rows turn blank while the read
  // succeeds.
  Read r = write_and_read("dates.nxs", false,
                          emu_with({{kStart, {"text start_time " + std::string(127, '1')}},
                                    {kStop, {"text stop_time 2008-05-07 13:45:10.25"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  EXPECT_EQ(std::string(r.head.start_date), std::string(9, ' '));
  EXPECT_EQ(std::string(r.head.start_time), std::string(8, ' '));
  EXPECT_EQ(std::string(r.head.stop_date), "07-MAY-08");
  EXPECT_EQ(std::string(r.head.stop_time), std::string(8, ' '));
}

// The attribute listing goes past an array attribute to "units".
TEST(NexusReader, UnitsFoundAfterArrayAttribute) {
  Read r = write_and_read(
      "arr.nxs", false,
      emu_with({{"attr units text K", {"attr offsets int32 1 2 3", "attr units text mK"}}}));
  ASSERT_EQ(r.result, 0) << r.printed;
  // The unit letter is the first letter of the attribute in upper case: "mK" gives 'M', just as
  // "kelvin" gives 'K'.
  EXPECT_EQ(r.head.summary_line[26], 'M');
}

// The reader lists attributes with NXgetnextattra: on HDF4 and HDF5 alike it goes past an array
// attribute, in the order the attributes were written (NXgetnextattr stops there on HDF5).
TEST(NexusAttributeListing, PassesArrayAttributesInWrittenOrder) {
  for (bool hdf5 : {false, true}) {
    const std::string path = temp_path(hdf5 ? "attrs.h5" : "attrs.hdf");
    // The array attribute stands between single ones, so a listing that stopped at it would return
    // only "number ".
    ASSERT_EQ(write_nexus(
                  path, hdf5,
                  {"group run NXentry", "data counts int32 2 1", "attr number int32 2",
                   "attr offsets int32 1 2 3", "attr length int32 1", "attr units text K", "end"}),
              "");
    NXhandle h;
    ASSERT_EQ(NXopen(path.c_str(), NXACC_READ, &h), NX_OK);
    ASSERT_EQ(NXopengroup(h, "run", "NXentry"), NX_OK);
    ASSERT_EQ(NXopendata(h, "counts"), NX_OK);
    // The listing belongs to the data set that is open, so file, group and data set are opened in
    // this order before it is started.
    ASSERT_EQ(NXinitattrdir(h), NX_OK);
    std::string names;
    NXname name;
    // The dimensions of each attribute are written here, so the array has room for the highest
    // rank libNeXus allows.
    int rank, dims[NX_MAXRANK], type;
    while (NXgetnextattra(h, name, &rank, dims, &type) == NX_OK) names += std::string(name) + " ";
    // The file is closed before it is removed and before the comparison, so a mismatch leaves
    // neither an open handle nor a file behind.
    NXclose(&h);
    std::remove(path.c_str());
    EXPECT_EQ(names, "number offsets length units ") << (hdf5 ? "HDF5" : "HDF4");
  }
}

TEST(NexusReader, StructureRefusals) {
  struct Case {
    const char* name;
    bool hdf5;
    Lines lines;
    // The word "neither" is a marker, not the text itself, because that message contains the path,
    // which is known only once the case's name is combined with the process id.
    std::string before;  // printed before "Invalid nexus file"
  };
  const std::string neither = ": neither EMU/MUSR nor RIKEN data, unknown format,\n";
  // The cases fail at successive stages: no usable entry group, an entry without a key data set, a
  // key name that belongs to a group, and complete presets stored as HDF5. The last print no
  // reason, only the closing line.
  const Case cases[] = {
      {"raw_data.h5", true, {"group raw_data_1 NXentry", "text stop_time x", "end"}, ""},
      {"run_class.hdf", false, {"group run NXentryx", "text stop_time x", "end"}, ""},
      {"neither.hdf", false, {"group run NXentry", "text notes x", "end"}, "neither"},
      {"key_group.hdf",
       false,
       {"group run NXentry", "group stop_time NXnote", "end", "end"},
       "neither"},
      {"emu.h5", true, nexus_preset("emu", 2, 3), ""},
      {"riken.h5", true, nexus_preset("riken", 2, 3), ""},
  };
  for (const Case& c : cases) {
    Read r = write_and_read(c.name, c.hdf5, c.lines);
    EXPECT_EQ(r.result, -1) << c.name;
    // Replaces the marker by the full message; other values are used as they stand.
    const std::string before = c.before == "neither" ? temp_path(c.name) + neither : c.before;
    EXPECT_EQ(r.printed, before + invalid(c.name)) << c.name;
  }
}

// HDF5 files list "magnetic_field" before "temperature" and are refused at that search, after the
// run texts, the sample name and the temperature have been read into the rows.
TEST(NexusReader, Hdf5FileReadUpToTheOrderRefusal) {
  Read r = write_and_read("order.h5", true, nexus_preset("emu", 2, 3));
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.printed, invalid("order.h5"));
  // A refusal does not clear the rows: what was read before it stays in the header block, so a
  // caller has to go by the result and not by filled rows.
  EXPECT_EQ(std::string(r.head.comment_line), "EMU test run" + std::string(50, ' '));
  EXPECT_EQ(std::string(r.head.stop_time), "14:00:00");
  EXPECT_EQ(std::string(r.head.summary_line, 10), "Cu        ");
  EXPECT_EQ(std::string(r.head.summary_line + 20, 7), "   300K");
}

// Texts that libNeXus would read past its own buffer (a variable-length string, an array of
// strings) are refused unread; under the address sanitizer an overrun would end the test.
TEST(NexusReader, Hdf5TextsLibNexusCannotSizeAreRefused) {
  const std::string notes = "text notes EMU test run";
  const std::string temperature = "data temperature float32 1 300";
  // 300 characters are well beyond the 128 accepted for the notes, so an unchecked read would
  // overrun clearly.
  const std::string many(300, 'v');
  struct Case {
    const char* name;
    Edits edits;
    // Shows how far the reader got. The notes come before the start time and the temperature, so a
    // refusal at one of these leaves the comment row filled.
    bool notes_read;
    std::string before;  // printed before "Invalid nexus file"
  } cases[] = {
      {"vlen_notes.h5", {{notes, {"h5vlen /run/notes " + many}}}, false, ""},
      {"array_notes.h5", {{notes, {"h5strings /run/notes 3 " + many}}}, false, ""},
      {"vlen_start.h5", {{kStart, {"h5vlen /run/start_time 2008-05-07T13:45:10"}}}, true, ""},
      {"vlen_temperature.h5",
       {{temperature, {"h5vlen /run/sample/temperature " + many}}, {"attr units text K", {}}},
       true,
       "Unsupported \"temperature\" data section: text where a number belongs\n"},
  };
  for (const Case& c : cases) {
    Read r = write_and_read(c.name, true, emu_with(c.edits));
    EXPECT_EQ(r.result, -1) << c.name;
    EXPECT_EQ(r.printed, c.before + invalid(c.name)) << c.name;
    // 'E' begins "EMU test run"; '#' is the filler, still there when the notes were refused before
    // anything was copied.
    EXPECT_EQ(r.head.comment_line[0], c.notes_read ? 'E' : '#') << c.name;
  }
}

TEST(NexusReader, MissingDirectoryOrForeignFile) {
  const std::string dir = temp_path("dir");
  // The -p option lets the command succeed when the folder is left over from an earlier run.
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  const std::string text = temp_path("text.nxs");
  FILE* f = std::fopen(text.c_str(), "w");
  std::fputs("not a NeXus file\n", f);
  // Closing writes out the buffered text, so the reader meets a file with foreign contents and not
  // an empty one.
  std::fclose(f);
  // The reader does not tell the three apart: a missing path, a folder and a file in another
  // format share one message and result 1, and none gets the "Invalid nexus file" line.
  for (const std::string& path : {temp_path("missing.nxs"), dir, text}) {
    Read r = read_file(path);
    EXPECT_EQ(r.result, 1) << path;
    EXPECT_EQ(r.printed,
              "File " + path + " does not exist with read permission, or wrong data format\n");
  }
  std::remove(text.c_str());
  rmdir(dir.c_str());
}

}  // namespace
