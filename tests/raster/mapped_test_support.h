// Fixtures for the mapped triangle tests: packed map coordinates, a map whose texels name their own row and
// column, and page-protected memory that faults on any read or write it does not allow.
#pragma once

#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvor::testing {

constexpr int MapSide = 512;
constexpr size_t MapTexels = MapSide * MapSide;

// u (column) low, v (row) high; any 16-bit pattern.
inline uint32_t Coord(int u, int v) {
  return static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16 | static_cast<uint16_t>(u);
}

// Texel (row r, column c): blue the low byte of c, red the low byte of r, green bit 0 the top bit of c and bit 1
// the top bit of r, so every texel differs; the alpha byte mixes both, so alpha bytes of all values occur.
inline uint32_t NamedTexel(int row, int column) {
  const uint32_t alpha = static_cast<uint32_t>(row * 5 + column * 3) & 0xFFu;
  const uint32_t green = static_cast<uint32_t>(column >> 8) | static_cast<uint32_t>(row >> 8) << 1;
  return alpha << 24 | static_cast<uint32_t>(row & 0xFF) << 16 | green << 8 | static_cast<uint32_t>(column & 0xFF);
}

inline std::vector<uint32_t> NamedMap() {
  std::vector<uint32_t> map(MapTexels);
  for (int r = 0; r < MapSide; ++r) {
    for (int c = 0; c < MapSide; ++c) map[static_cast<size_t>(r) * MapSide + c] = NamedTexel(r, c);
  }
  return map;
}

// A block of whole pages; Protect() then limits access to it (PROT_NONE: no read, PROT_READ: no write).
class PageBlock {
 public:
  explicit PageBlock(size_t bytes)
      : bytes_(bytes), base_(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  ~PageBlock() {
    if (base_ != MAP_FAILED) munmap(base_, bytes_);
  }
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  bool Valid() const { return base_ != MAP_FAILED; }
  template <class T>
  T* As() {
    return static_cast<T*>(base_);
  }
  bool Protect(int prot) { return mprotect(base_, bytes_, prot) == 0; }

 private:
  size_t bytes_;
  void* base_;
};

}  // namespace kalvor::testing
