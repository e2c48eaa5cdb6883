// Bounded little-endian reads from a byte image: a read that would reach past the end reports failure
// instead of touching memory outside the image.
#pragma once

#include <cstdint>
#include <cstring>

namespace kalvor {

struct ByteImage {
  const uint8_t* data;
  uint32_t size;
};

// Offsets are 64-bit so that position + length never wraps, whatever a file claims.
inline bool Fits(const ByteImage& image, uint64_t offset, uint64_t bytes) {
  return offset <= image.size && bytes <= image.size - offset;
}

inline bool ReadU16(const ByteImage& image, uint64_t offset, uint16_t& out) {
  if (!Fits(image, offset, 2)) return false;
  const uint8_t* p = image.data + offset;
  out = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

// The little-endian word at `p`, for a reader that has checked that the four bytes are there.
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline bool ReadU32(const ByteImage& image, uint64_t offset, uint32_t& out) {
  if (!Fits(image, offset, 4)) return false;
  out = LoadU32(image.data + offset);
  return true;
}

}  // namespace kalvor
