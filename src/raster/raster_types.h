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

// Rows first .. end-1 of the screen: the only rows a rasterizer writes when it draws into a band. Two bands
// that share no row share no cell, so they may be drawn at the same time.
struct RowBand {
  int32_t first;
  int32_t end;
};
constexpr RowBand AllRows{0, FrameHeight};

inline bool RowInBand(int32_t y, RowBand band) { return y >= band.first && y < band.end; }

// Both targets, element y * 1200 + x each, and the rows drawn (every row unless a band is given).
struct RasterTarget {
  uint32_t* frame;
  int32_t* depth;
  RowBand rows = AllRows;
};

// ---- Corners ------------------------------------------------------------------------------------------
//
// What each rasterizer reads at a triangle corner or a line end; a triangle takes its three corners as one
// array, a line its two ends. Depths are the projected 16-bit depths (float in mode 10), shade channels 0..255,
// map coordinates packed first component low, second high.

// Mode 1: flat colour, depth only.
struct DepthCorner {
  ScreenPoint point;
  int16_t depth;
};

// Mode 10: flat colour against the float depth buffer.
struct FloatDepthCorner {
  ScreenPoint point;
  float depth;
};

// Mode 2: the corner's shade channels.
struct ShadeCorner {
  ScreenPoint point;
  int16_t depth;
  uint16_t blue, green, red;
};

// Mode 6: shade channels and a TexCoord.
struct ShadeMapCorner {
  ScreenPoint point;
  int16_t depth;
  uint16_t blue, green, red;
  uint32_t tex;
};

// Modes 3 and 5: one map coordinate (an EnvCoord or a TexCoord).
struct MapCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t coord;
};

// Modes 4 and 7: a TexCoord (bump or texture map) and an EnvCoord (light map).
struct TexEnvCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t tex, env;
};

// Mode 8: a bump coordinate, an EnvCoord and a texture coordinate.
struct BumpTextureCorner {
  ScreenPoint point;
  int16_t depth;
  uint32_t bump, env, tex;
};

// Mode 9: one end of the Gouraud line.
struct GouraudLineEnd {
  int16_t x, y, depth, red, green, blue;
};

// Modes 11 and 12: one end of a textured line, its map coordinate split into u and v.
struct TexturedLineEnd {
  int16_t x, y, depth, u, v;
};

// Mode 13 and the line-art texture: one end of the plain line.
struct PlainLineEnd {
  int32_t x, y;
};

}  // namespace kalvor
