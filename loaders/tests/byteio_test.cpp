// Tests of the bounded byte cursor and of record fields, on literal bytes and on every truncation.
// The header is included twice on purpose: a second include must not break the build.
// clang-format off
#include "byteio.h"
#include "byteio.h"
// clang-format on

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "psibinheader.h"

namespace {

// Shared by the cursor and field tests, whose expected values depend on this layout: two 16-bit
// words at 0 and 2, a 32-bit word at 4, a float at 8 and four text bytes at 12. Changing a byte
// means changing those values too.
const unsigned char kBytes[] = {0x34, 0x12, 0xfe, 0xff, 0x78, 0x56, 0x34, 0x12,
                                0x00, 0x00, 0xc0, 0x3f, 'a',  'b',  'c',  '\0'};

TEST(ByteCursor, DecodesLittleEndianFields) {
  ByteCursor c(kBytes, sizeof kBytes);
  uint16_t u16 = 0;
  int16_t s16 = 0;
  uint32_t u32 = 0;
  float f32 = 0;
  char text[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(c.u16le(&u16));
  ASSERT_TRUE(c.s16le(&s16));
  ASSERT_TRUE(c.u32le(&u32));
  ASSERT_TRUE(c.f32le(&f32));
  ASSERT_TRUE(c.text(text, 4));
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(s16, -2);
  EXPECT_EQ(u32, 0x12345678u);
  EXPECT_EQ(f32, 1.5f);
  EXPECT_EQ(std::string(text, 4), std::string("abc\0", 4));
  EXPECT_EQ(c.position(), sizeof kBytes);
  EXPECT_EQ(c.remaining(), 0u);

  // Offset 2 straddles two of the fields read above: fe ff 78 56 gives 0x5678fffe, so a read
  // depends on the position alone and not on earlier reads.
  ASSERT_TRUE(c.seek(2));
  int32_t s32 = 0;
  ASSERT_TRUE(c.s32le(&s32));
  EXPECT_EQ(s32, 0x5678fffe);
  ASSERT_TRUE(c.seek(4));
  ASSERT_TRUE(c.s32le(&s32));
  EXPECT_EQ(s32, 0x12345678);
  // The high byte 0x80 sets the sign bit: 0x80ffffff read as signed is -0x7f000001.
  const unsigned char kNegative[] = {0xff, 0xff, 0xff, 0x80};
  ByteCursor n(kNegative, 4);
  ASSERT_TRUE(n.s32le(&s32));
  EXPECT_EQ(s32, -0x7f000001);
}

// Each read on a window of exactly its width succeeds and ends at the end; on one byte less it
// refuses, moves nothing and leaves its destination as it was.
TEST(ByteCursor, EveryReadStopsAtTheEnd) {
  // One row per cursor operation: width is the number of bytes it must consume, name labels a
  // failure. The lambdas hold the destinations by reference, so the checks after each loop see
  // what the reads wrote or left alone.
  struct Read {
    const char* name;
    size_t width;
    std::function<bool(ByteCursor&)> read;
  };
  uint16_t u16 = 7;
  int16_t s16 = 7;
  uint32_t u32 = 7;
  int32_t s32 = 7;
  float f32 = 7;
  char text[8] = "unread";
  unsigned char raw[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const unsigned char* view = nullptr;
  ByteCursor sub(nullptr, 0);
  const Read reads[] = {
      {"u16le", 2, [&](ByteCursor& c) { return c.u16le(&u16); }},
      {"s16le", 2, [&](ByteCursor& c) { return c.s16le(&s16); }},
      {"u32le", 4, [&](ByteCursor& c) { return c.u32le(&u32); }},
      {"s32le", 4, [&](ByteCursor& c) { return c.s32le(&s32); }},
      {"f32le", 4, [&](ByteCursor& c) { return c.f32le(&f32); }},
      {"text", 7, [&](ByteCursor& c) { return c.text(text, 7); }},
      {"bytes", 8, [&](ByteCursor& c) { return c.bytes(raw, 8); }},
      {"view", 5, [&](ByteCursor& c) { return c.view(5, &view); }},
      {"skip", 3, [&](ByteCursor& c) { return c.skip(3); }},
      {"window", 6, [&](ByteCursor& c) { return c.window(6, &sub); }},
  };
  // Sixteen bytes are enough for the largest case below: offset 1, start 3 and width 8 end at byte
  // 12.
  const unsigned char zeros[16] = {};
  for (const Read& r : reads) {
    // Together with the offset of 1, the four starts put each read on every alignment modulo 4, so
    // a read that needs an aligned address would be exposed.
    for (size_t start = 0; start <= 3; ++start) {
      ByteCursor fits(zeros + 1, start + r.width);
      ASSERT_TRUE(fits.seek(start));
      EXPECT_TRUE(r.read(fits)) << r.name << " from " << start;
      EXPECT_EQ(fits.position(), start + r.width) << r.name;
      EXPECT_EQ(fits.remaining(), 0u) << r.name;
      EXPECT_FALSE(r.read(fits)) << r.name << " at the end";
      EXPECT_EQ(fits.position(), start + r.width) << r.name;
    }
  }
  // Left from the last start, 3. The refused read at the end followed it, so this also shows that
  // a refusal keeps the earlier view.
  EXPECT_EQ(view, zeros + 1 + 3);
  EXPECT_EQ(sub.size(), 6u);

  // The reads above filled the destinations with zeros. Nonzero marks are put back so that a
  // refused read that still writes a zero byte shows up; sub simply keeps its size of 6.
  u16 = 7, s16 = 7, u32 = 7, s32 = 7, f32 = 7;
  std::strcpy(text, "unread");
  std::memset(raw, 9, sizeof raw);
  view = nullptr;
  for (const Read& r : reads) {
    ByteCursor short_window(zeros, r.width - 1);
    EXPECT_FALSE(r.read(short_window)) << r.name;
    EXPECT_EQ(short_window.position(), 0u) << r.name;
  }
  EXPECT_EQ(u16, 7);
  EXPECT_EQ(s16, 7);
  EXPECT_EQ(u32, 7u);
  EXPECT_EQ(s32, 7);
  EXPECT_EQ(f32, 7.0f);
  EXPECT_STREQ(text, "unread");
  EXPECT_EQ(raw[0], 9);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(sub.size(), 6u);
}

TEST(ByteCursor, SeeksWithinTheWindowOnly) {
  ByteCursor c(kBytes, 4);
  // The end itself is a valid position with nothing left to read; one past it is not.
  EXPECT_TRUE(c.seek(4));
  EXPECT_EQ(c.remaining(), 0u);
  EXPECT_FALSE(c.seek(5));
  EXPECT_FALSE(c.seek(static_cast<size_t>(-1)));
  EXPECT_EQ(c.position(), 4u);
  EXPECT_TRUE(c.seek(0));
  EXPECT_FALSE(c.skip(5));
  // The largest size_t must count as too far, not as a step back by one.
  EXPECT_FALSE(c.skip(static_cast<size_t>(-1)));
  EXPECT_EQ(c.position(), 0u);
  EXPECT_TRUE(c.skip(0));
  // An empty window over a null pointer still accepts moves and copies of zero length, and refuses
  // a read that needs a byte.
  ByteCursor empty(nullptr, 0);
  uint16_t v = 0;
  EXPECT_TRUE(empty.seek(0));
  EXPECT_FALSE(empty.u16le(&v));
  EXPECT_TRUE(empty.bytes(nullptr, 0));
}

// A window's reads stop at its own end, not at that of the bytes behind it.
TEST(ByteCursor, WindowBoundsItsReads) {
  ByteCursor c(kBytes, sizeof kBytes);
  ByteCursor record(nullptr, 0);
  ASSERT_TRUE(c.skip(2));
  // The window holds bytes 2 to 4 (fe ff 78), and taking it moves the outer cursor past them to 5.
  ASSERT_TRUE(c.window(3, &record));
  EXPECT_EQ(c.position(), 5u);
  uint16_t v = 0;
  ASSERT_TRUE(record.u16le(&v));
  EXPECT_EQ(v, 0xfffe);
  // Only 0x78 is left in the window. The outer bytes go on with 0x56, but the read must not reach
  // it, and the refusal leaves that one byte unread.
  EXPECT_FALSE(record.u16le(&v));
  EXPECT_EQ(record.remaining(), 1u);
  // Positions count from the window's start, so 1 is byte 3 of kBytes and the word is ff 78, or
  // 0x78ff.
  ASSERT_TRUE(record.seek(1));
  ASSERT_TRUE(record.u16le(&v));
  EXPECT_EQ(v, 0x78ff);
}

enum { RECORD = 12 };
template <typename T, size_t Offset>
using TestField = RecordField<RECORD, T, Offset>;

TEST(RecordField, ReadsArraysAndTextsAtTheirOffsets) {
  constexpr TestField<uint16_t[2], 0> words{};
  // Covers the same four bytes as value, 8 to 11, and ends exactly at the record's end, the last
  // place a field may lie.
  constexpr TestField<char[2][2], 12 - 4> names{};
  constexpr TestField<float, 8> value{};
  static_assert(words.width == 4 && names.end == RECORD, "widths follow the types");
  const ByteCursor record(kBytes, RECORD);
  uint16_t w[2] = {};
  char n[2][2] = {};
  float f = 0;
  ASSERT_TRUE(read_field(record, words, &w));
  ASSERT_TRUE(read_field(record, names, &n));
  ASSERT_TRUE(read_field(record, value, &f));
  EXPECT_EQ(w[0], 0x1234);
  EXPECT_EQ(w[1], 0xfffe);
  // The explicit length is needed: the text starts with zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(std::string(&n[0][0], 4), std::string("\0\0\xc0\x3f", 4));
  EXPECT_EQ(f, 1.5f);
  // The table's record may be larger than the bytes at hand: the cursor still stops the read.
  EXPECT_FALSE(read_field(ByteCursor(kBytes, RECORD - 1), value, &f));
  // The limit is the field's own end, not the record's size: words ends at 4, so 3 bytes are
  // refused and 4 are enough although the record has 12.
  EXPECT_FALSE(read_field(ByteCursor(kBytes, 3), words, &w));
  EXPECT_TRUE(read_field(ByteCursor(kBytes, 4), words, &w));
}

// The PSI header decoded from literal bytes, then from every shorter prefix: each one refuses.
TEST(PsiBinHeaderDecode, FieldsFromTheirOffsetsAndEveryTruncationRefused) {
  std::vector<unsigned char> bytes(PSIBIN_HEADER_SIZE, 0);
  const auto put = [&](size_t at, std::initializer_list<unsigned char> b) {
    std::copy(b.begin(), b.end(), bytes.begin() + at);
  };
  put(0, {'1', 'N'});
  put(2, {0x03, 0x00});
  put(6, {0xff, 0xff});
  put(28, {0x00, 0x80});
  put(227, {'S', 'T', 'O', 'P'});
  put(424, {0x01, 0x02, 0x03, 0x84});
  // Array fields are set in their last element, which a wrong offset or element width would miss.
  // Here 458 + 2 * 15 = 488, the last word before first_good at 490.
  put(458 + 2 * 15, {0x34, 0x12});
  put(738 + 4 * 3, {0x00, 0x00, 0xc0, 0xbf});
  put(948 + 4 * 15, {'L', 'a', 's', 't'});
  // Only the sign bit is set, so the float is -0.0 while its raw bits are not zero.
  put(1012, {0x00, 0x00, 0x00, 0x80});
  PsiBinHeader h;
  ASSERT_TRUE(decode_psibin_header(ByteCursor(bytes.data(), bytes.size()), &h));
  EXPECT_EQ(std::string(h.format_id, 2), "1N");
  EXPECT_EQ(h.resolution_code, 3);
  EXPECT_EQ(h.run_number, 0xffff);
  EXPECT_EQ(h.histo_length, 0x8000);
  EXPECT_EQ(std::string(h.stop_date, 4), "STOP");
  EXPECT_EQ(h.total_events, static_cast<int32_t>(0x84030201u));
  EXPECT_EQ(h.t0_bins[15], 0x1234);
  EXPECT_EQ(h.dev_temperatures[3], -1.5f);
  EXPECT_EQ(std::string(h.histo_names[15], 4), "Last");
  EXPECT_EQ(h.bin_width_us_bits, 0x80000000u);
  // The sign needs its own check, since -0.0 == 0.0 lets the comparison below pass for either
  // zero.
  EXPECT_TRUE(std::signbit(h.bin_width_us));
  EXPECT_EQ(h.bin_width_us, 0.0f);
  for (size_t size = 0; size < PSIBIN_HEADER_SIZE; ++size)
    EXPECT_FALSE(decode_psibin_header(ByteCursor(bytes.data(), size), &h)) << size;
}

}  // namespace
