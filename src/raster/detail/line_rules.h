// Depth-tested line stepping shared by the Gouraud line (mode 9) and the textured lines (modes 11, 12).
//
// Conventions:
// - Ends are signed 16-bit screen points, x the column and y the row (row 0 at the top). A line with any end off
//   the W x H screen draws nothing: there is no clipping, so every pixel lies between two on-screen ends.
// - The major axis is x when |dx| >= |dy|, else y. The ends are ordered so the major coordinate grows from the
//   first end F to the second end S; the line has n = major distance pixels, F is drawn and S never is. The
//   result therefore does not depend on the order the caller passes the ends in.
// - The minor coordinate, the depth and every other attribute are stepped as signed 32-bit 24.8 values
//   (value x 256) starting at F's value. Each slope is the 16-bit end difference x 256 divided by n, truncating
//   toward zero, computed once per line; attributes advance after every pixel, written or not.
// - Depth cells hold 24.8 depths; a pixel is written only where its depth is strictly less than the cell.
//
// Two forms draw the same bytes: DrawDepthLine steps one pixel at a time, the reference; StepDepthLine tests four
// pixels' depths together and skips a group that has no passing pixel. A line never visits a cell twice (its
// major coordinate grows by one per pixel), so testing a group before writing any of it changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/fixed_point.h"
#include "raster/raster_types.h"
#include "raster/detail/simd.h"

namespace kalvor {

// One end of a depth-tested line: position and N 16-bit attributes, attr[0] being the depth.
template <int N>
struct DepthLineEnd {
  int16_t x, y;
  int16_t attr[N];
};

// Each coordinate tested as one unsigned comparison: a negative one's 16 bits lie above every width and height.
inline bool LineEndOnScreen(int16_t x, int16_t y, const FrameSize& size) {
  return static_cast<uint32_t>(static_cast<uint16_t>(x)) < static_cast<uint32_t>(size.width) &&
         static_cast<uint32_t>(static_cast<uint16_t>(y)) < static_cast<uint32_t>(size.height);
}

// 24.8 step per pixel from `from` to `to` over n pixels; the difference wraps in 16 bits like the ends do.
inline int32_t LineSlope(int16_t from, int16_t to, int32_t n) {
  return DivTrunc16(static_cast<int32_t>(Diff16(to, from)) * Fixed8One, static_cast<int16_t>(n));  // n < W <= 8192
}

// Where a line runs, from its two end points: rejection, major axis, order and the minor-axis stepping.
struct DepthLineSetup {
  bool aFirst;        // end A is F
  bool xMajor;
  int32_t n;          // pixels of the whole line, at least 1: the divisor of every slope
  int32_t begin, end; // the pixels drawn, begin .. end-1: those on the rows of the target's band
  int32_t stride;     // cells from one row to the next
  int32_t majorCell;  // cell of F's major coordinate with the minor coordinate 0
  int32_t minor;      // 24.8 minor coordinate of F
  int32_t minorSlope;
};

// Row of pixel k (0 .. n-1) of the line.
inline int32_t LinePixelRow(const DepthLineSetup& line, int32_t k) {
  return line.xMajor ? Sar(WrapAdd(line.minor, WrapMul(line.minorSlope, k)), 8) : line.majorCell / line.stride + k;
}

// The line's pixels on the rows of `band`. Along the line the row only grows or only shrinks (a y-major line
// moves down one row per pixel, an x-major one by its minor slope's sign), so they are one run of pixels,
// found by bisection. False when the band holds none.
inline bool ConfineLineToBand(DepthLineSetup& line, int16_t ay, int16_t by, RowBand band) {
  line.begin = 0;
  line.end = line.n;
  if (band.first <= (ay < by ? ay : by) && (ay > by ? ay : by) < band.end) return true;
  // The first pixel in 0 .. n where `past` holds, it being false before and true after that pixel.
  auto firstWhere = [&line](auto past) {
    int32_t lo = 0, hi = line.n;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (past(LinePixelRow(line, mid))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  if (!line.xMajor || line.minorSlope >= 0) {
    line.begin = firstWhere([band](int32_t row) { return row >= band.first; });
    line.end = firstWhere([band](int32_t row) { return row >= band.end; });
  } else {
    line.begin = firstWhere([band](int32_t row) { return row < band.end; });
    line.end = firstWhere([band](int32_t row) { return row < band.first; });
  }
  return line.begin < line.end;
}

// False when the line draws nothing (an end off the screen, or two equal ends) or nothing in `band`.
inline bool SetUpDepthLine(int16_t ax, int16_t ay, int16_t bx, int16_t by, RowBand band, const FrameSize& size,
                           DepthLineSetup& line) {
  if (!LineEndOnScreen(ax, ay, size) || !LineEndOnScreen(bx, by, size)) return false;
  // Both ends are on screen, so the 16-bit differences cannot wrap.
  const int32_t dx = std::abs(ax - bx);
  const int32_t dy = std::abs(ay - by);
  if (dx == 0 && dy == 0) return false;
  line.xMajor = dx >= dy;
  line.aFirst = line.xMajor ? ax < bx : ay < by;
  line.n = line.xMajor ? dx : dy;
  const int16_t fx = line.aFirst ? ax : bx, fy = line.aFirst ? ay : by;
  const int16_t sx = line.aFirst ? bx : ax, sy = line.aFirst ? by : ay;
  line.stride = size.stride;
  line.majorCell = line.xMajor ? fx : fy * size.stride;
  const int16_t fMinor = line.xMajor ? fy : fx;
  line.minor = fMinor * Fixed8One;
  line.minorSlope = LineSlope(fMinor, line.xMajor ? sy : sx, line.n);
  return ConfineLineToBand(line, ay, by, band);
}

// Steps the whole line from F toward S and, at every pixel of the target's band that passes the depth test,
// stores its depth and the pixel `shade(values)` returns for the current 24.8 attributes (values[0] is the
// depth).
template <int N, typename Shade>
void DrawDepthLine(const DepthLineEnd<N>& a, const DepthLineEnd<N>& b, const RasterTarget& target, Shade shade) {
  DepthLineSetup line;
  if (!SetUpDepthLine(a.x, a.y, b.x, b.y, RowBand{0, target.size.height}, target.size, line)) return;
  const DepthLineEnd<N>& f = line.aFirst ? a : b;
  const DepthLineEnd<N>& s = line.aFirst ? b : a;

  // Cell index = major part (one cell further per pixel) + integer part of the 24.8 minor coordinate x its stride.
  const int32_t majorStep = line.xMajor ? 1 : line.stride;
  const int32_t minorStride = line.xMajor ? line.stride : 1;
  int32_t majorCell = line.majorCell;
  int32_t minor = line.minor;

  int32_t values[N];
  int32_t slopes[N];
  for (int i = 0; i < N; ++i) {
    values[i] = f.attr[i] * Fixed8One;
    slopes[i] = LineSlope(f.attr[i], s.attr[i], line.n);
  }

  for (int32_t k = 0; k < line.n; ++k) {
    const int32_t cell = majorCell + Sar(minor, 8) * minorStride;
    if (RowInBand(cell / line.stride, target.rows) && values[0] < target.depth[cell]) {
      target.depth[cell] = values[0];
      target.frame[cell] = shade(static_cast<const int32_t*>(values));
    }
    for (int i = 0; i < N; ++i) values[i] = WrapAdd(values[i], slopes[i]);
    minor = WrapAdd(minor, line.minorSlope);
    majorCell += majorStep;
  }
}

// Four attributes over the first group of four pixels drawn, one per lane of `from` and `to` (the ends'
// 16-bit values, sign-extended): value[a] holds attribute a's lanes F.a x 256 + (begin + k) x slope for
// k = 0..3, step[a] four of its slopes, the step from one group to the next. Every slope is LineSlope's
// (the 16-bit difference x 256, truncated over n), all four from one vector division; the sums wrap like the
// pixel-by-pixel ones. An unused lane (from = to = 0) gives zeros.
inline void LineRamps(simd::VecS32 from, simd::VecS32 to, const DepthLineSetup& line, simd::VecS32 (&value)[4],
                      simd::VecS32 (&step)[4]) {
  using namespace simd;
  // The difference wrapped to 16 bits and sign-extended, x 256: bits 0..15 moved up to 16..31, then down by 8.
  const VecS32 diff = ShiftRightArithmetic(ShiftLeft(to - from, 16), 8);
  const VecS32 slope = DivTruncLanes(diff, static_cast<int16_t>(line.n));  // n < W <= 8192
  VecS32 start = ShiftLeft(from, 8);
  if (line.begin != 0) start = start + MulLanes(slope, line.begin);  // only a line cut by its band
  RampsOf(start, slope, value, step);
}

// Steps one line along its major axis (XMajor fixed at compile time) over its pixels begin .. end-1, four
// pixels per group; lane k of a group is pixel k of it. `Attrs` carries the interpolated values of the current group:
//   simd::VecS32 Depths() (24.8 depths), simd::VecS32 Pixels() (colours, read only when a pixel passes),
//   Next() (on to the following four pixels).
template <bool XMajor, typename Attrs>
void StepDepthLineAlong(const DepthLineSetup& line, Attrs attrs, const RasterTarget& target) {
  const ptrdiff_t majorStep = XMajor ? 1 : line.stride;
  const ptrdiff_t minorStride = XMajor ? line.stride : 1;
  const int32_t sm = line.minorSlope;
  uint32_t* frame = target.frame + line.majorCell + line.begin * majorStep;
  int32_t* depth = target.depth + line.majorCell + line.begin * majorStep;
  int32_t minor = WrapAdd(line.minor, WrapMul(sm, line.begin));
  const int32_t minorOf[4] = {0, sm, WrapMul(sm, 2), WrapMul(sm, 3)};
  const int32_t sm4 = WrapMul(sm, 4);
  // Cell offset of lane i from the group's first major position, from that pixel's 24.8 minor coordinate.
  auto offset = [&](int i) { return Sar(WrapAdd(minor, minorOf[i]), 8) * minorStride + i * majorStep; };
  // Writes the lanes whose bit is set in `pass`, one cell at a time.
  auto storeLanes = [&](int pass, const ptrdiff_t (&at)[4]) {
    int32_t depths[4];
    int32_t pixels[4];
    simd::StoreS32(depths, attrs.Depths());
    simd::StoreS32(pixels, attrs.Pixels());
    for (int i = 0; i < 4; ++i) {
      if ((pass >> i) & 1) {
        depth[at[i]] = depths[i];
        frame[at[i]] = static_cast<uint32_t>(pixels[i]);
      }
    }
  };

  int32_t k = line.end - line.begin;
  for (; k >= 4; k -= 4) {
    if (XMajor && Sar(minor, 8) == Sar(WrapAdd(minor, minorOf[3]), 8)) {
      // Four neighbours in one row: one load, and a blended store when a pixel passes.
      const ptrdiff_t at0 = offset(0);
      simd::StoreNearerGroup(frame + at0, depth + at0, attrs.Depths(), [&] { return attrs.Pixels(); });
    } else {
      const ptrdiff_t at[4] = {offset(0), offset(1), offset(2), offset(3)};
      const int pass = simd::LaneBits(simd::LessThan(attrs.Depths(), simd::SetS32(depth[at[0]], depth[at[1]],
                                                                             depth[at[2]], depth[at[3]])));
      if (pass != 0) storeLanes(pass, at);
    }
    attrs.Next();
    minor = WrapAdd(minor, sm4);
    frame += 4 * majorStep;
    depth += 4 * majorStep;
  }
  if (k > 0) {
    // The last one to three pixels; the lanes beyond the line compare with the smallest depth and never pass.
    ptrdiff_t at[4] = {0, 0, 0, 0};
    int32_t stored[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    for (int i = 0; i < k; ++i) {
      at[i] = offset(i);
      stored[i] = depth[at[i]];
    }
    const int pass = simd::LaneBits(simd::LessThan(attrs.Depths(), simd::LoadS32(stored)));
    if (pass != 0) storeLanes(pass, at);
  }
}

template <typename Attrs>
void StepDepthLine(const DepthLineSetup& line, const Attrs& attrs, const RasterTarget& target) {
  if (line.xMajor) {
    StepDepthLineAlong<true>(line, attrs, target);
  } else {
    StepDepthLineAlong<false>(line, attrs, target);
  }
}

}  // namespace kalvor
