// What the pipeline hands the rasterizers: packed screen points, per-corner values and the two targets.
//
// Screen: W columns x H rows (1200 x 675 unless a size is chosen), row 0 at the top. A ScreenPoint packs a
// signed 16-bit x in its high half and a signed 16-bit y in its low half. Depth cells: 16.16 in mode 1, float
// in mode 10, 24.8 in the other depth-tested modes; smaller is nearer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvor {

// The size a frame has unless one is chosen.
constexpr int DefaultFrameWidth = 1200;
constexpr int DefaultFrameHeight = 675;

// The sizes a frame may have: each side 16 .. 8192 and at most 7680 x 4320 pixels in all. Every screen
// coordinate, 24.8 edge value, line length and cell index of such a frame lies well inside its 16- and 32-bit
// ranges; the limit on the pixel count bounds the memory (8 bytes a pixel) rather than any range.
constexpr int MinFrameSide = 16;
constexpr int MaxFrameSide = 8192;
constexpr int64_t MaxFramePixels = int64_t{7680} * 4320;

// A frame's width and height, and its row stride: the width rounded up to a multiple of four. The cells
// between the width and the stride are never drawn and never shown; the trail fade runs over them as over the
// others, so that its groups of four never straddle a row end differently at different widths.
struct FrameSize {
  int32_t width;
  int32_t height;
  int32_t stride;

  constexpr FrameSize(int32_t w, int32_t h) : width(w), height(h), stride((w + 3) & ~3) {}
  constexpr FrameSize() : FrameSize(DefaultFrameWidth, DefaultFrameHeight) {}
  // Cells of one buffer: stride x height.
  constexpr size_t Cells() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
  constexpr size_t Pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  constexpr bool operator==(const FrameSize& o) const { return width == o.width && height == o.height; }
  constexpr bool operator!=(const FrameSize& o) const { return !(*this == o); }
};

constexpr bool FrameSizeAllowed(int64_t width, int64_t height) {
  return width >= MinFrameSide && width <= MaxFrameSide && height >= MinFrameSide && height <= MaxFrameSide &&
         width * height <= MaxFramePixels;
}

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
constexpr RowBand AllRows{0, DefaultFrameHeight};  // every row of a frame of the default size

inline bool RowInBand(int32_t y, RowBand band) { return y >= band.first && y < band.end; }

// Both targets, element y x stride + x each, the rows drawn and the frame's size (the default size and all of
// its rows unless they are given). The rows lie within the frame's: 0 <= first <= end <= height.
struct RasterTarget {
  uint32_t* frame;
  int32_t* depth;
  RowBand rows = AllRows;
  FrameSize size = FrameSize{};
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
