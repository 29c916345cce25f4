// Reading little-endian binary formats: a bounded cursor over bytes in memory, the fields of a
// record as a table of offsets and types checked at compile time, and the bulk handling of counts.
#ifndef MUSR_LOADERS_BYTEIO_H
#define MUSR_LOADERS_BYTEIO_H

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(sizeof(float) == 4, "f32le decodes IEEE single precision into a float");

// A window of bytes and a position in it. Every read either takes all its bytes from inside the
// window and moves past them, or refuses with false and leaves the position and its destination
// as they were: no read can touch a byte outside the window.
class ByteCursor {
 public:
  ByteCursor(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }

  // Moves to a position within the window; its end is one, anything past it is refused.
  [[nodiscard]] bool seek(size_t position) {
    if (position > size_) return false;
    position_ = position;
    return true;
  }
  [[nodiscard]] bool skip(size_t n) {
    const unsigned char* p;
    return take(n, &p);
  }

  [[nodiscard]] bool u16le(uint16_t* value) {
    const unsigned char* p;
    if (!take(2, &p)) return false;
    *value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
  }
  [[nodiscard]] bool s16le(int16_t* value) {
    uint16_t word;
    if (!u16le(&word)) return false;
    *value = static_cast<int16_t>(word);
    return true;
  }
  [[nodiscard]] bool u32le(uint32_t* value) {
    const unsigned char* p;
    if (!take(4, &p)) return false;
    *value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return true;
  }
  [[nodiscard]] bool s32le(int32_t* value) {
    uint32_t bits;
    if (!u32le(&bits)) return false;
    *value = static_cast<int32_t>(bits);
    return true;
  }
  [[nodiscard]] bool f32le(float* value) {
    uint32_t bits;
    if (!u32le(&bits)) return false;
    std::memcpy(value, &bits, sizeof *value);
    return true;
  }
  // n bytes copied as they are.
  [[nodiscard]] bool bytes(void* out, size_t n) {
    const unsigned char* p;
    if (!take(n, &p)) return false;
    if (n > 0) std::memcpy(out, p, n);
    return true;
  }
  // A fixed-width text of width characters, copied as stored: no terminator is looked for or added.
  [[nodiscard]] bool text(char* out, size_t width) { return bytes(out, width); }
  // The next n bytes as a cursor of their own (one record of several, say), moved past.
  [[nodiscard]] bool window(size_t n, ByteCursor* out) {
    const unsigned char* p;
    if (!take(n, &p)) return false;
    *out = ByteCursor(p, n);
    return true;
  }
  // The next n bytes in place, for helpers that scan a text where it lies.
  [[nodiscard]] bool view(size_t n, const unsigned char** out) { return take(n, out); }

 private:
  // The next n bytes, moved past; false (nothing moved) when fewer remain.
  bool take(size_t n, const unsigned char** p) {
    if (n > remaining()) return false;
    *p = data_ + position_;
    position_ += n;
    return true;
  }

  const unsigned char* data_;
  size_t size_;
  size_t position_ = 0;
};

// A field of a fixed-layout record of RecordSize bytes: its byte offset and its type in the file,
// whose size is the field's width. T is uint16_t, int16_t, uint32_t, int32_t, float, char, or a
// fixed-size array of one of these (a text is char[width], an array of texts char[count][width]).
// Each format states its table once as such fields; one that would reach past its record fails
// the build.
template <size_t RecordSize, typename T, size_t Offset>
struct RecordField {
  static_assert(Offset <= RecordSize && sizeof(T) <= RecordSize - Offset,
                "the field reaches past the end of its record");
  using type = T;
  static constexpr size_t offset = Offset;
  static constexpr size_t width = sizeof(T);
  static constexpr size_t end = Offset + sizeof(T);
};

namespace byteio_detail {
inline bool read_value(ByteCursor& c, uint16_t* v) { return c.u16le(v); }
inline bool read_value(ByteCursor& c, int16_t* v) { return c.s16le(v); }
inline bool read_value(ByteCursor& c, uint32_t* v) { return c.u32le(v); }
inline bool read_value(ByteCursor& c, int32_t* v) { return c.s32le(v); }
inline bool read_value(ByteCursor& c, float* v) { return c.f32le(v); }
inline bool read_value(ByteCursor& c, char* v) { return c.text(v, 1); }
template <typename T, size_t N>
bool read_value(ByteCursor& c, T (*values)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (!read_value(c, &(*values)[i])) return false;
  return true;
}
}  // namespace byteio_detail

// Reads a field of the record that record spans (the offset counted from its first byte) into
// *value; false when the record is too short for it (*value then perhaps partly written).
template <size_t RecordSize, typename T, size_t Offset>
[[nodiscard]] bool read_field(ByteCursor record, RecordField<RecordSize, T, Offset>, T* value) {
  return record.seek(Offset) && record.remaining() >= sizeof(T) &&
         byteio_detail::read_value(record, value);
}

// Counts read as raw little-endian bytes into place; on a big-endian host they are turned here.
inline void counts_from_le(int32_t* counts, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  ByteCursor raw(reinterpret_cast<const unsigned char*>(counts), 4 * n);
  for (size_t i = 0; i < n; ++i) {
    int32_t count = 0;
    (void)raw.s32le(&count);
    counts[i] = count;
  }
#else
  (void)counts;
  (void)n;
#endif
}

// Counts to doubles, in runs of fixed length that the compiler turns into vector conversions.
inline void counts_to_doubles(const int32_t* counts, double* values, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (size_t j = 0; j < 8; ++j) values[i + j] = counts[i + j];
  for (; i < n; ++i) values[i] = counts[i];
}

#endif
