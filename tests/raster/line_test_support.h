// Targets and helpers for the depth-tested line tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "support/test_frame.h"
#include "raster/gouraud_line.h"
#include "raster/raster_types.h"
#include "raster/textured_line.h"

namespace kalvor::testing {

constexpr int32_t ClearDepth = 0x13880000;    // the per-frame clear value of the integer depth modes
constexpr uint32_t UntouchedPixel = 0xDEADBEEF;

struct Cell {
  int x, y;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
  bool operator<(const Cell& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// A full-size frame and depth buffer, freshly cleared (exact sizes, so a stray write shows under the sanitizer).
struct LineTargets {
  std::vector<uint32_t> frame = std::vector<uint32_t>(FramePixels, UntouchedPixel);
  std::vector<int32_t> depth = std::vector<int32_t>(FramePixels, ClearDepth);
  RasterTarget View() { return RasterTarget{frame.data(), depth.data()}; }
  uint32_t& Pixel(int x, int y) { return frame[y * FrameWidth + x]; }
  int32_t& Depth(int x, int y) { return depth[y * FrameWidth + x]; }

  // Cells whose depth was written, in row-major order.
  std::vector<Cell> Drawn() const {
    std::vector<Cell> cells;
    for (int i = 0; i < FramePixels; ++i) {
      if (depth[i] != ClearDepth) cells.push_back({i % FrameWidth, i / FrameWidth});
    }
    return cells;
  }
  bool Untouched() const {
    return std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == UntouchedPixel; }) &&
           std::all_of(depth.begin(), depth.end(), [](int32_t d) { return d == ClearDepth; });
  }
};

inline void PrintTo(const Cell& cell, std::ostream* os) { *os << "(" << cell.x << ", " << cell.y << ")"; }

inline std::vector<Cell> Sorted(std::vector<Cell> cells) {
  std::sort(cells.begin(), cells.end());
  return cells;
}

// Row-major map whose every texel is distinct and carries a non-zero alpha, so a wrong texel or a dropped alpha
// byte shows.
inline const std::vector<uint32_t>& NumberedMap() {
  static const std::vector<uint32_t> map = [] {
    std::vector<uint32_t> m(512 * 512);
    for (uint32_t i = 0; i < m.size(); ++i) m[i] = 0xA5000000u | i;
    return m;
  }();
  return map;
}
inline uint32_t Texel(int row, int column) { return NumberedMap()[row * 512 + column]; }

}  // namespace kalvor::testing
