// Scan conversion shared by every triangle rasterizer: corner sorting, whole-triangle rejection, the edge
// walker, span ordering and clipping, and the grouped pixel order.
//
// Formats: edge x is signed 32-bit 24.8 (column x 256). Each rasterizer states the scale of its attributes
// (depth 16.16 in mode 1, float in mode 10, 24.8 elsewhere). Integer stepping wraps in 32 bits.
// Corners: sorted top first by a stable swap sequence, so corners on one row keep their given order.
// Rows: the upper half is rows y0 .. y1-1 between the long edge V0-V2 and V0-V1, the lower half rows
// y1 .. y2-1 between the long edge (continuing) and V1-V2. Row y2 is never drawn.
// Only the rows of the target's band (every row 0 .. H-1 by default) reach a span: rows above it are jumped over
// in one step that leaves every edge value where row-by-row stepping would, and the walk ends at the first row
// below it. A triangle drawn band by band therefore draws the bytes it draws whole.
// Spans: an end column is the edge's 24.8 x shifted right arithmetically (toward minus infinity), taken as
// 16 bits. A span covers columns left .. right-1: the right end is exclusive, equal ends draw nothing.
// Per-pixel slopes come from the unclipped ends; a left clip advances each left value by slope x (-left).
// Depth test: only a strictly nearer (smaller) depth is written, so of two equal depths the first one stays.
// Far-off points: differences of coordinates and 16-bit attributes are formed in 16 bits and wrap when two
// points are more than 32767 apart. The picture of such a triangle is then meaningless, but every write still
// lands inside the targets (rows and columns are tested on the final values) and no division can fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/fixed_point.h"
#include "raster/detail/grouped_span.h"
#include "raster/raster_types.h"

namespace kalvor {
namespace tri {

inline int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// 24.8 edge x to a span column: arithmetic shift (rounds toward minus infinity), then the low 16 bits.
inline int16_t EdgeColumn(int32_t x24_8) { return Low16(Sar(x24_8, 8)); }

// A whole number as 24.8 (zero fraction).
inline int32_t ToFixed8(int32_t v) { return WrapMul(v, Fixed8One); }

// Truncating edge slope: (16-bit difference x scale) / dy, toward zero. The product cannot overflow for
// scales up to 65536 (|delta| <= 32768).
inline int32_t TruncatedSlope(int16_t delta, int32_t scale, int16_t dy) {
  return DivTrunc16(WrapMul(delta, scale), dy);
}

// ---- Corners -------------------------------------------------------------------------------------------

struct RowOrder {
  int top, middle, bottom;  // indices 0..2 of the caller's corners
};

// Sorts by row with the fixed swap sequence: (a) A > B swaps A, B; (b) B > C swaps B, C and goes back to (a).
// Only a strictly greater row swaps, so corners on one row keep their relative order.
inline RowOrder SortByRow(const ScreenPoint (&p)[3]) {
  int s[3] = {0, 1, 2};
  for (;;) {
    if (PointY(p[s[0]]) > PointY(p[s[1]])) std::swap(s[0], s[1]);
    if (PointY(p[s[1]]) > PointY(p[s[2]])) {
      std::swap(s[1], s[2]);
      continue;
    }
    return {s[0], s[1], s[2]};
  }
}

// All three x negative or all three y negative: the sign bits survive the AND of the packed points.
inline bool RejectsWhole(ScreenPoint a, ScreenPoint b, ScreenPoint c) { return ((a & b & c) & 0x80008000u) != 0; }

// ---- Edge walker ---------------------------------------------------------------------------------------
//
// A Policy says what is interpolated and draws the spans:
//   using Corner;      per-corner input with its ScreenPoint `point` (moves with its point in the sort)
//   using Attr;        running attribute values of one edge
//   using AttrSlope;   their per-row step; AttrSlope{} is the zero step of a horizontal edge
//   static int32_t XSlope(int16_t dx, int16_t dy);                        24.8 x step, dy != 0
//   static Attr AttrStart(const Corner&);
//   static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy);   dy = yb - ya != 0
//   static void AttrStep(Attr&, const AttrSlope&);                        one row
//   static void AttrSkip(Attr&, const AttrSlope&, int32_t rows);          exactly `rows` AttrSteps
//   void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort, const Attr& aShort) const;

// The usual x step: (dx x 256) / dy, truncating toward zero.
struct TruncatedXSlope {
  static int32_t XSlope(int16_t dx, int16_t dy) { return TruncatedSlope(dx, Fixed8One, dy); }
};

template <int N>
struct IntAttrs {
  int32_t v[N];
};

// Attributes that are N wrapping 32-bit values stepped by integer slopes.
template <int N>
struct LinearIntAttrs {
  using Attr = IntAttrs<N>;
  using AttrSlope = IntAttrs<N>;
  static void AttrStep(Attr& a, const AttrSlope& s) {
    for (int i = 0; i < N; ++i) a.v[i] = WrapAdd(a.v[i], s.v[i]);
  }
  // n wrapping additions equal one wrapping multiply-add.
  static void AttrSkip(Attr& a, const AttrSlope& s, int32_t rows) {
    for (int i = 0; i < N; ++i) a.v[i] = WrapAdd(a.v[i], WrapMul(s.v[i], rows));
  }
};

namespace detail {

template <class Policy>
struct Edge {
  int32_t x;  // 24.8
  typename Policy::Attr attr;
};

template <class Policy>
struct EdgeSlope {
  int32_t x;
  typename Policy::AttrSlope attr;
};

template <class Policy>
Edge<Policy> EdgeAt(const typename Policy::Corner& c) {
  return {ToFixed8(PointX(c.point)), Policy::AttrStart(c)};
}

template <class Policy>
EdgeSlope<Policy> SlopeOf(const typename Policy::Corner& a, const typename Policy::Corner& b) {
  const int16_t dy = Diff16(PointY(b.point), PointY(a.point));
  if (dy == 0) return {0, typename Policy::AttrSlope{}};
  return {Policy::XSlope(Diff16(PointX(b.point), PointX(a.point)), dy), Policy::AttrSlopeOf(a, b, dy)};
}

template <class Policy>
void Step(Edge<Policy>& e, const EdgeSlope<Policy>& s) {
  e.x = WrapAdd(e.x, s.x);
  Policy::AttrStep(e.attr, s.attr);
}

template <class Policy>
void Skip(Edge<Policy>& e, const EdgeSlope<Policy>& s, int32_t rows) {
  e.x = WrapAdd(e.x, WrapMul(s.x, rows));
  Policy::AttrSkip(e.attr, s.attr, rows);
}

// Rows y .. yEnd-1. Rows above the band are skipped in one jump that leaves the edges where row-by-row
// stepping would; the walk stops at the first row below the band. Returns false if it stopped there
// (no later row can draw either); else the long edge is left where the next half continues it.
// The policy, the edges and the slopes are walked as local copies: the pixel stores cannot alias them, so
// they stay in registers across the rows.
template <class Policy>
bool WalkHalf(const Policy policy, RowBand band, int32_t y, int32_t yEnd, Edge<Policy>& longEdgeInOut,
              const EdgeSlope<Policy> longSlope, Edge<Policy> shortEdge, const EdgeSlope<Policy> shortSlope) {
  Edge<Policy> longEdge = longEdgeInOut;
  if (y < band.first && y < yEnd) {
    const int32_t rows = (yEnd < band.first ? yEnd : band.first) - y;
    Skip(longEdge, longSlope, rows);
    Skip(shortEdge, shortSlope, rows);
    y += rows;
  }
  for (; y < yEnd; ++y) {
    if (y >= band.end) return false;
    policy.Span(static_cast<int16_t>(y), EdgeColumn(longEdge.x), longEdge.attr, EdgeColumn(shortEdge.x),
                shortEdge.attr);
    Step(longEdge, longSlope);
    Step(shortEdge, shortSlope);
  }
  longEdgeInOut = longEdge;
  return true;
}

}  // namespace detail

// Sorts, rejects, computes the three edges' slopes and hands every row y0 .. y2-1 of `band` that can draw to
// policy.Span with the long-edge end first. Policy::Corner carries its screen point as `point`.
template <class Policy>
void WalkTriangle(const Policy& policy, const typename Policy::Corner (&c)[3], RowBand band) {
  const ScreenPoint p[3] = {c[0].point, c[1].point, c[2].point};
  const RowOrder o = SortByRow(p);
  if (RejectsWhole(p[0], p[1], p[2])) return;
  const typename Policy::Corner &a0 = c[o.top], &a1 = c[o.middle], &a2 = c[o.bottom];

  const detail::EdgeSlope<Policy> s02 = detail::SlopeOf<Policy>(a0, a2);
  const detail::EdgeSlope<Policy> s01 = detail::SlopeOf<Policy>(a0, a1);
  const detail::EdgeSlope<Policy> s12 = detail::SlopeOf<Policy>(a1, a2);

  detail::Edge<Policy> longEdge = detail::EdgeAt<Policy>(a0);
  if (!detail::WalkHalf(policy, band, PointY(a0.point), PointY(a1.point), longEdge, s02, longEdge, s01)) return;
  // The long edge is not reset at the middle row; the short edge starts again at V1.
  detail::WalkHalf(policy, band, PointY(a1.point), PointY(a2.point), longEdge, s02, detail::EdgeAt<Policy>(a1), s12);
}

// ---- Spans ---------------------------------------------------------------------------------------------

// 0 <= y < H as one unsigned comparison: a negative row's 16 bits lie above every height.
inline bool RowDraws(int16_t y, const FrameSize& size) {
  return static_cast<uint32_t>(static_cast<uint16_t>(y)) < static_cast<uint32_t>(size.height);
}

// Ordering (the ends swap with all their values so that (xa, a) is the left end), then the column tests
// against the frame's size. False when the row draws nothing. The row itself is tested before: the walker
// hands over only rows of the target's band, which lies in the frame, and a span drawn on its own tests it
// with RowDraws.
template <class End>
bool OrderSpan(int16_t y, int16_t& xa, End& a, int16_t& xb, End& b, const FrameSize& size) {
  (void)y;
  if (xa == xb) return false;
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(a, b);
  }
  return xa < size.width && xb > 0;
}

// The same for ends that carry their column as `x` (it swaps with its end).
template <class End>
bool OrderSpanEnds(int16_t y, End& a, End& b, const FrameSize& size) {
  int16_t xa = a.x, xb = b.x;
  return OrderSpan(y, xa, a, xb, b, size);
}

// The columns of an ordered span that passed OrderSpan.
struct SpanRange {
  int32_t width;    // right - left of the unclipped ends, formed in 16 bits: the divisor of every pixel slope
  int32_t skipped;  // pixels cut at the left (-left, or 0): each left value advances by slope x skipped
  int32_t first;    // first column drawn
  int32_t count;    // columns first .. first + count - 1, 1 .. W of them
};

inline SpanRange ClipSpan(int16_t left, int16_t right, const FrameSize& size) {
  SpanRange r;
  r.width = Diff16(right, left);
  r.skipped = left < 0 ? -static_cast<int32_t>(left) : 0;
  r.first = left < 0 ? 0 : left;
  r.count = (right > size.width ? size.width : right) - r.first;  // right end clamped to W, exclusive
  return r;
}

// Per-pixel slope from the unclipped ends, truncating toward zero.
inline int32_t PixelSlope(int32_t atRight, int32_t atLeft, int32_t width) {
  return DivTrunc16(WrapSub(atRight, atLeft), static_cast<int16_t>(width));
}

// Left value after a clip: slope x skipped keeps its low 32 bits.
inline int32_t ClipAdvance(int32_t atLeft, int32_t slope, int32_t skipped) {
  return WrapAdd(atLeft, WrapMul(slope, skipped));
}

// Value of pixel i of a span: left + i x slope, wrapping.
inline int32_t PixelValue(int32_t atLeft, int32_t slope, int32_t i) { return WrapAdd(atLeft, WrapMul(slope, i)); }

inline size_t CellIndex(int16_t y, int32_t column, const FrameSize& size) {
  return static_cast<size_t>(y) * static_cast<size_t>(size.stride) + static_cast<size_t>(column);
}

// A grouped span routine keeps a one-pixel-at-a-time form beside it; both must give identical bytes.
enum class Fill { Grouped, Scalar };

// Whether the `lanes` cells from `column` on lie inside the span's row. A group reaching past the row end would
// read and write back the first cells of the next row, which may belong to a band drawn at the same time.
inline bool GroupFits(int32_t column, const FrameSize& size, int32_t lanes = 4) { return column + lanes <= size.width; }

// Groups of four, group(i) for pixels i .. i+3, then the last one to four pixels as one masked group,
// tail(i, n) for pixels i .. i+n-1, when its four cells fit in the row (the last pixels of a row's right end
// stay single pixels): span::FillGroupedSpan. Each pixel gets the value it would get one at a time, pixel(i),
// so the bytes equal those of the Fill::Scalar form.
template <Fill fill, class GroupFn, class TailFn, class PixelFn>
void FillSpan(int32_t first, int32_t count, const FrameSize& size, GroupFn&& group, TailFn&& tail, PixelFn&& pixel) {
  if constexpr (fill == Fill::Scalar) {
    for (int32_t i = 0; i < count; ++i) pixel(i);
  } else {
    span::FillGroupedSpan<4>(
        count, group, [&](int32_t i, int32_t) __attribute__((always_inline)) { return GroupFits(first + i, size); }, tail,
        [&](int32_t i, int32_t n) __attribute__((always_inline)) {
          for (int32_t k = i; k < i + n; ++k) pixel(k);
        });
  }
}

// Strict depth test of one integer-depth pixel; both cells are written when it passes.
inline void PlotIfNearer(uint32_t* pixel, int32_t* cell, int32_t depth, uint32_t colour) {
  if (depth < *cell) {
    *cell = depth;
    *pixel = colour;
  }
}

// Every pixel of the flat and Gouraud triangles carries alpha 0xFF.
inline uint32_t OpaqueAlpha(uint32_t colour) { return colour | 0xFF000000u; }

}  // namespace tri
}  // namespace kalvor
