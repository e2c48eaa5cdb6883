// Depth-tested line stepping shared by the Gouraud line (mode 9) and the textured lines (modes 11, 12).
//
// Conventions:
// - Ends are signed 16-bit screen points, x the column and y the row (row 0 at the top). A line with any end off
//   the 1200 x 675 screen draws nothing: there is no clipping, so every pixel lies between two on-screen ends.
// - The major axis is x when |dx| >= |dy|, else y. The ends are ordered so the major coordinate grows from the
//   first end F to the second end S; the line has n = major distance pixels, F is drawn and S never is. The
//   result therefore does not depend on the order the caller passes the ends in.
// - The minor coordinate, the depth and every other attribute are stepped as signed 32-bit 24.8 values
//   (value x 256) starting at F's value. Each slope is the 16-bit end difference x 256 divided by n, truncating
//   toward zero, computed once per line; attributes advance after every pixel, written or not.
// - Depth cells hold 24.8 depths; a pixel is written only where its depth is strictly less than the cell.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/fixed_point.h"
#include "raster/raster_types.h"

namespace kalvor {

// One end of a depth-tested line: position and N 16-bit attributes, attr[0] being the depth.
template <int N>
struct DepthLineEnd {
  int16_t x, y;
  int16_t attr[N];
};

inline bool LineEndOnScreen(int16_t x, int16_t y) { return x >= 0 && x < FrameWidth && y >= 0 && y < FrameHeight; }

// 24.8 step per pixel from `from` to `to` over n pixels; the difference wraps in 16 bits like the ends do.
inline int32_t LineSlope(int16_t from, int16_t to, int32_t n) {
  return DivTrunc16(static_cast<int32_t>(Diff16(to, from)) * 256, static_cast<int16_t>(n));  // n <= 1199
}

// Steps the line from F toward S and, at every pixel that passes the depth test, stores its depth and the pixel
// `shade(values)` returns for the current 24.8 attributes (values[0] is the depth).
template <int N, typename Shade>
void DrawDepthLine(const DepthLineEnd<N>& a, const DepthLineEnd<N>& b, const RasterTarget& target, Shade shade) {
  if (!LineEndOnScreen(a.x, a.y) || !LineEndOnScreen(b.x, b.y)) return;
  // Both ends are on screen, so the 16-bit differences cannot wrap.
  const int32_t dx = std::abs(a.x - b.x);
  const int32_t dy = std::abs(a.y - b.y);
  if (dx == 0 && dy == 0) return;

  const bool xMajor = dx >= dy;
  const bool aFirst = xMajor ? a.x < b.x : a.y < b.y;
  const DepthLineEnd<N>& f = aFirst ? a : b;
  const DepthLineEnd<N>& s = aFirst ? b : a;
  const int32_t n = xMajor ? dx : dy;

  // Cell index = major part (one cell further per pixel) + integer part of the 24.8 minor coordinate x its stride.
  const int32_t majorStep = xMajor ? 1 : FrameWidth;
  const int32_t minorStride = xMajor ? FrameWidth : 1;
  const int16_t fMinor = xMajor ? f.y : f.x;
  const int16_t sMinor = xMajor ? s.y : s.x;
  int32_t majorCell = xMajor ? f.x : f.y * FrameWidth;
  int32_t minor = fMinor * 256;
  const int32_t minorSlope = LineSlope(fMinor, sMinor, n);

  int32_t values[N];
  int32_t slopes[N];
  for (int i = 0; i < N; ++i) {
    values[i] = f.attr[i] * 256;
    slopes[i] = LineSlope(f.attr[i], s.attr[i], n);
  }

  for (int32_t k = 0; k < n; ++k) {
    const int32_t cell = majorCell + Sar(minor, 8) * minorStride;
    if (values[0] < target.depth[cell]) {
      target.depth[cell] = values[0];
      target.frame[cell] = shade(static_cast<const int32_t*>(values));
    }
    for (int i = 0; i < N; ++i) values[i] = WrapAdd(values[i], slopes[i]);
    minor = WrapAdd(minor, minorSlope);
    majorCell += majorStep;
  }
}

}  // namespace kalvor
