// Tests of the loader text helpers and the value-and-unit formatter.
#include "getdata_common.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "getpsibindata.h"

namespace {

// Checks the text helpers the loaders share by running tables of inputs through them and comparing
// returned lengths, positions and whole fields with literal expectations. The digit helpers come
// first, then blanking and the two file queries, and last CopyValueAndUnit, which turns a text
// such as "5.00 K" into a fixed field of ten columns. That field has no terminator, so the tests
// compare exactly ten characters of it. The file tests create their own probes in the test folder
// and remove them again.
struct NumCase {
  const char* text;
  int window;
  int length;
};

// The length covers the digits from the first character on, a decimal point only if a nonzero
// decimal follows, and no trailing zeros: "5.0300" gives 4 for "5.03". The window cuts first, so
// "5.0030" in 4 characters is "5.00" and gives 1. A leading blank or minus sign gives 0, as does a
// window of zero or less.
TEST(NumFieldLen, CountsDigitsAndSignificantDecimals) {
  const NumCase cases[] = {
      {"300.00", 6, 3}, {"5.0300", 6, 4}, {"12.5K ", 6, 4},  {".25   ", 6, 3}, {"  5   ", 6, 0},
      {"-5    ", 6, 0}, {"7.    ", 6, 1}, {"1234567", 6, 6}, {"0.000 ", 6, 1}, {"10.10 ", 6, 4},
      {".0    ", 6, 0}, {"5.0300", 4, 4}, {"5.0030", 4, 1},  {"123   ", 0, 0}, {"123   ", -2, 0},
      {"9.    ", 2, 1}, {"9.5   ", 2, 1},
  };
  for (const NumCase& c : cases)
    EXPECT_EQ(NumFieldLen(c.text, c.window), c.length) << '"' << c.text << "\" window " << c.window;
}

TEST(FirstDigit, SkipsAtMostSevenBlanks) {
  int length = -1;
  const char eight[] = "        12";
  // Eight blanks precede the digits, so the pointer stops on the last of them and the length is 0,
  // although a number follows.
  EXPECT_EQ(firstdigit(eight, &length, 6), eight + 7);
  EXPECT_EQ(length, 0);
  const char three[] = "   4.50K";
  EXPECT_EQ(firstdigit(three, &length, 6), three + 3);
  EXPECT_EQ(length, 3);
  const char none[] = "300K";
  EXPECT_EQ(firstdigit(none, &length, 6), none);
  EXPECT_EQ(length, 3);
}

TEST(BlankChar, BlanksHalfOpenRangeOnly) {
  char buffer[] = "abcdefghij";
  // An empty range (5 to 5) and a reversed one (6 to 2) must leave the text alone; 2 to 5 then
  // blanks "cde" and keeps the "f" at index 5.
  blankchar(buffer, 5, 5);
  blankchar(buffer, 6, 2);
  EXPECT_STREQ(buffer, "abcdefghij");
  blankchar(buffer, 2, 5);
  EXPECT_STREQ(buffer, "ab   fghij");
}

TEST(DiskUsage, ReportsSizeOrMinusOne) {
  const std::string path = ::testing::TempDir() + "diskusage_probe.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite("12345", 1, 5, f);
  std::fclose(f);
  EXPECT_EQ(diskusage(path.c_str()), 5);
  std::remove(path.c_str());
  EXPECT_EQ(diskusage(path.c_str()), -1);
  struct stat st;
  ASSERT_EQ(stat("/", &st), 0);
  // A folder is not an error: its own st_size comes back, so -1 stands for a path that cannot be
  // queried.
  EXPECT_EQ(diskusage("/"), static_cast<int>(st.st_size));
}

struct UnitCase {
  const char* src;
  int slen;
  int pos;
  const char* field;  // the 10 columns written
  int result;
};

// Files whose open may block or whose read may never end, told apart without opening them.
TEST(IsSpecialFile, FifoSocketAndDevicesButNotFilesOrFolders) {
  const std::string dir = ::testing::TempDir();
  const std::string regular = dir + "special_probe.bin", fifo = dir + "special_probe.fifo",
                    socket_path = dir + "special_probe.sock";
  // Leftovers of an aborted run have to go first, since mkfifo and bind both fail on a path that
  // already exists.
  std::remove(fifo.c_str());
  std::remove(socket_path.c_str());
  FILE* f = std::fopen(regular.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves room for the terminator that strcpy adds.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    bool special;
  } cases[] = {{fifo, true},     {socket_path, true}, {"/dev/null", true},     {"/dev/zero", true},
               {regular, false}, {dir, false},        {"/no/such/file", false}};
  for (const auto& c : cases) EXPECT_EQ(is_special_file(c.path.c_str()), c.special) << c.path;
  close(sock);
  // Closing the socket leaves its name in the folder, so the path is removed separately.
  std::remove(socket_path.c_str());
  std::remove(fifo.c_str());
  std::remove(regular.c_str());
}

// A negative pos counts blank columns kept at the right: "5.00 K" at -3 ends in column 6.
// Otherwise pos is the starting column, moved left if the text would overrun, as "300K" at 8
// starts at 6. The unit is the last nonblank letter, so "100 mT" yields 'T'. Result 1 means the
// text is too long, 2 that no unit was found; both leave the field blank.
TEST(CopyValueAndUnit, PlacesReformattedText) {
  const UnitCase cases[] = {
      {"5.00 K    ", 10, -3, "     5K   ", 0}, {"  1.5 T   ", 10, -4, "  1.5T    ", 0},
      {"300K      ", 10, 2, "  300K    ", 0},  {"300K      ", 10, 5, "     300K ", 0},
      {"300K      ", 10, 8, "      300K", 0},  {"300K      ", 10, 0, "300K      ", 0},
      {"12345678 K", 10, -3, "          ", 1}, {"unknown   ", 10, -3, "     0n   ", 0},
      {"1.2345 K  ", 10, -3, " 1.2345K  ", 0}, {"1.23456 K ", 10, -4, " 1.23456K ", 0},
      {"123456.5 K", 10, -3, " 123456K  ", 0}, {"1234567.0K", 10, -3, "          ", 1},
      {"100 mT    ", 10, -4, "  100T    ", 0}, {"300.00    ", 10, -3, "          ", 2},
      {"          ", 0, -3, "          ", 2},  {"0.5K      ", 10, -100, " 0.5K     ", 0},
  };
  for (const UnitCase& c : cases) {
    char dst[11];
    // The byte just behind the ten columns is a guard that must survive each call.
    dst[10] = '#';
    EXPECT_EQ(CopyValueAndUnit(dst, 10, c.src, c.slen, c.pos), c.result) << c.src << " " << c.pos;
    EXPECT_EQ(std::string(dst, 10), c.field) << '"' << c.src << "\" pos " << c.pos;
    EXPECT_EQ(dst[10], '#') << "wrote past the field";
  }
}

TEST(CopyValueAndUnit, TextThatCannotKeepItsDistanceStartsAtColumnOneOrZero) {
  char dst[10];
  EXPECT_EQ(CopyValueAndUnit(dst, 10, "-1.25e-5 K", 10, -3), 0);  // "-1.25e-05K": 10 characters
  EXPECT_EQ(std::string(dst, 10), "-1.25e-05K");
  EXPECT_EQ(CopyValueAndUnit(dst, 10, "1.25e-5 K ", 10, -3), 0);  // 9 characters
  EXPECT_EQ(std::string(dst, 10), " 1.25e-05K");
}

TEST(CopyValueAndUnit, NumberRunsOnPastTheFieldWithinWhatIsReadable) {
  // The unit letter comes from the 4-character field; the number goes on into the bytes after it.
  const char text[] = "2.5e+1K";
  struct Case {
    int readable;
    const char* field;
  } cases[] = {{7, "    25e   "}, {6, "    25e   "}, {5, "   2.5e   "}, {4, "   2.5e   "}};
  for (const Case& c : cases) {
    char dst[10];
    // With 6 or 7 readable bytes the number is "2.5e+1", or 25; with 5 the exponent has no digits
    // and the value stays 2.5. The unit is 'e' throughout, the last letter of the 4-character
    // field.
    EXPECT_EQ(CopyValueAndUnit(dst, 10, text, 4, -3, c.readable), 0) << c.readable;
    EXPECT_EQ(std::string(dst, 10), c.field) << "readable " << c.readable;
  }
  // A terminated text is read up to its terminator; a NUL ends the number early.
  char dst[10];
  EXPECT_EQ(CopyValueAndUnit(dst, 10, text, 4, 0), 0);
  EXPECT_EQ(std::string(dst, 10), "25e       ");
  const char cut[] = "2.5e\0+1K";
  EXPECT_EQ(CopyValueAndUnit(dst, 10, cut, 4, 0, 8), 0);
  EXPECT_EQ(std::string(dst, 10), "2.5e      ");
}

}  // namespace
