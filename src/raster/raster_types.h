// What the pipeline hands the rasterizers: packed screen points, per-corner values and the two targets.
//
// Screen: 1200 columns x 675 rows, row 0 at the top. A ScreenPoint packs a signed 16-bit x in its
// high half and a signed 16-bit y in its low half. Depth cells: 16.16 in mode 1, float in mode 10,
// 24.8 in the other depth-tested modes; smaller is nearer.
#pragma once

#include <cstdint>

namespace kalvor {

constexpr int FrameWidth = 1200;
constexpr int FrameHeight = 675;
constexpr int FramePixels = FrameWidth * FrameHeight;  // 810000

using ScreenPoint = uint32_t;

inline ScreenPoint MakeScreenPoint(int16_t x, int16_t y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y);
}
inline int16_t PointX(ScreenPoint p) { return static_cast<int16_t>(static_cast<uint16_t>(p >> 16)); }
inline int16_t PointY(ScreenPoint p) { return static_cast<int16_t>(static_cast<uint16_t>(p)); }

// Both targets, element y * 1200 + x each.
struct RasterTarget {
  uint32_t* frame;
  int32_t* depth;
};

// One corner's shade channels (0..255) and projected depth.
struct GouraudVertex {
  uint16_t blue, green, red;
  int16_t depth;
};

}  // namespace kalvor
