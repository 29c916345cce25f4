// Little-endian field decoding by explicit byte reads, shared by every format reader.
#ifndef MUSR_LOADERS_BYTEIO_H
#define MUSR_LOADERS_BYTEIO_H

#include <cstdint>
#include <cstring>

inline uint16_t u16le(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int16_t s16le(const unsigned char* p) { return static_cast<int16_t>(u16le(p)); }

inline uint32_t u32le(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t s32le(const unsigned char* p) { return static_cast<int32_t>(u32le(p)); }

inline float f32le(const unsigned char* p) {
  const uint32_t bits = u32le(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

#endif

// Counts read as raw little-endian bytes into place; on a big-endian host they are turned here.
inline void counts_from_le(int32_t* counts, size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  unsigned char* p = reinterpret_cast<unsigned char*>(counts);
  for (size_t i = 0; i < n; ++i) counts[i] = s32le(p + 4 * i);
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
