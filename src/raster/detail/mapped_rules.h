// Rules shared by the triangles that read a 512 x 512 map (textured, bump, double-texture, bump-texture and
// Gouraud-textured), on top of the scan conversion of triangle_rules.h.
//
// Map coordinates: a corner's pair arrives packed, first component (u, s or p) in bits 0-15, second (v, t or
// q) in bits 16-31. Along edges and spans each component is a signed 32-bit 24.8 value that starts at the
// component x 256 (zero fraction) and moves with its corner in the sort and with its end in the span order.
// Interpolation is affine: linear in screen x and y, no perspective division.
// Depth: 24.8, a corner depth z enters as z x 256 and its slopes use the scale 256, so the depth cells hold
// depth x 256 while a mapped triangle is shown (the integer clear value is larger than any of them).
// Texels: 24.8 coordinates (u, v) select column u >> 8 and row v >> 8, element row x 512 + column, with no
// filtering. The index is reduced to its low 18 bits, so every read stays inside the map.
// Pixels: a mapped triangle writes the colour its rule gives whole, alpha byte included (no forced 0xFF).
// Depths are never tested as a whole triangle: only the per-pixel test decides.
#pragma once

#include <cstdint>

#include "common/fixed_point.h"
#include "raster/detail/grouped_span.h"
#include "raster/detail/simd.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace mapped {

constexpr int32_t MapSide = 512;
constexpr uint32_t MapIndexMask = 0x3FFFFu;  // 512 x 512 - 1

// The two components of a packed coordinate pair, as unsigned 16-bit values.
inline uint16_t FirstOf(uint32_t packed) { return static_cast<uint16_t>(packed); }
inline uint16_t SecondOf(uint32_t packed) { return static_cast<uint16_t>(packed >> 16); }

// Both components, read as signed 16-bit, lie in 0 .. 511.
inline bool InsideMap(uint32_t packed) {
  auto inside = [](uint16_t c) { return static_cast<int16_t>(c) >= 0 && static_cast<int16_t>(c) < MapSide; };
  return inside(FirstOf(packed)) && inside(SecondOf(packed));
}

// 24.8 edge starts: zero fraction. A coordinate component is unsigned, a depth sign-extended.
inline int32_t CoordStart(uint16_t component) { return tri::ToFixed8(component); }
inline int32_t DepthStart(int16_t z) { return tri::ToFixed8(z); }

// Truncating per-row slopes with the scale 256, the difference formed in 16 bits (dy != 0).
inline int16_t CoordDiff(uint16_t a, uint16_t b) { return Diff16(static_cast<int16_t>(b), static_cast<int16_t>(a)); }
inline int32_t DepthSlope(int16_t a, int16_t b, int16_t dy) {
  return tri::TruncatedSlope(Diff16(b, a), Fixed8One, dy);
}
// The same for four differences at once, lane by lane: (difference x 256) / dy, truncating toward zero.
inline simd::VecS32 RowSlopeLanes(simd::VecS32 diff16, int16_t dy) {
  return simd::DivTruncLanes(simd::ShiftLeft(diff16, 8), dy);
}

// Texel index of 24.8 coordinates: ((v >> 8) x 512 + (u >> 8)) AND 0x3FFFF, shifts of the unsigned 32-bit
// values. Only the low 18 bits survive, so a hostile coordinate still reads inside the map; in-range
// coordinates are left unchanged, and u = 512 lands on column 0 of the next row. Arithmetic shifts would give
// the same index: they differ from these only in bits 24 and up, which the reduction drops.
inline uint32_t TexelIndex(int32_t u, int32_t v) {
  return ((static_cast<uint32_t>(v) >> 8) * MapSide + (static_cast<uint32_t>(u) >> 8)) & MapIndexMask;
}
inline uint32_t TexelAt(const uint32_t* map, int32_t u, int32_t v) { return map[TexelIndex(u, v)]; }

// The four indices of a group at once, the same arithmetic lane by lane.
inline simd::VecS32 TexelIndices(simd::VecS32 u, simd::VecS32 v) {
  using namespace simd;
  const VecS32 index = ShiftLeft(ShiftRightLogical(v, 8), 9) + ShiftRightLogical(u, 8);
  return index & SplatS32(static_cast<int32_t>(MapIndexMask));
}

// Fetches the four texels of a group; the indices are reduced already.
// Each texel is loaded straight into a vector, then the four are interleaved.
inline simd::VecS32 GatherTexels(const uint32_t* map, simd::VecS32 index) {
  alignas(16) int32_t i[4];
  simd::StoreS32(i, index);
  const uint32_t* const at[4] = {map + static_cast<uint32_t>(i[0]), map + static_cast<uint32_t>(i[1]),
                                 map + static_cast<uint32_t>(i[2]), map + static_cast<uint32_t>(i[3])};
  return simd::GatherS32(at);
}

// ---- Spans ---------------------------------------------------------------------------------------------

// One end of a span: its column and N interpolated 24.8 values (depth, coordinates, channels, ...).
template <int N>
struct SpanEnd {
  int16_t x;
  tri::IntAttrs<N> a;
};

// A span that passed the row and column tests: its columns, and each value's start at the first drawn
// column and its per-pixel slope. Pixel i (from the first drawn column) has start + i x slope, wrapping.
template <int N>
struct SpanSetup {
  tri::SpanRange range;
  alignas(16) int32_t start[N];
  alignas(16) int32_t slope[N];
};

// The per-pixel slope of value k: (right - left) / width, truncating toward zero. A rasterizer that rounds
// some of its slopes passes its own function of the same shape. All() gives the slopes of every value at once.
struct TruncatedPixelSlope {
  int32_t operator()(int /*k*/, int32_t atRight, int32_t atLeft, int32_t width) const {
    return tri::PixelSlope(atRight, atLeft, width);
  }
  // Four quotients per set of lanes (the width is a 16-bit value, never 0), the rest one at a time.
  template <int N>
  void All(const tri::IntAttrs<N>& right, const tri::IntAttrs<N>& left, int32_t width, int32_t (&slope)[N]) const {
    int k = 0;
    for (; k + 4 <= N; k += 4) {
      const simd::VecS32 delta = simd::LoadS32(right.v + k) - simd::LoadS32(left.v + k);
      simd::StoreS32(slope + k, simd::DivTruncLanes(delta, static_cast<int16_t>(width)));
    }
    for (; k < N; ++k) slope[k] = tri::PixelSlope(right.v[k], left.v[k], width);
  }
};

// Row test, ordering (all values move with their x), column tests, per-pixel slopes from the unclipped ends,
// then the left clip (each start advanced by slope x skipped) and the right clamp. False when the row draws
// nothing. Inlined into each span routine: it runs once per row of every triangle.
template <int N, class PixelSlopeFn = TruncatedPixelSlope>
__attribute__((always_inline)) inline bool SetUpSpan(int16_t y, SpanEnd<N> a, SpanEnd<N> b, const FrameSize& size,
                                                     SpanSetup<N>& s, PixelSlopeFn slopeOf = {}) {
  if (!tri::OrderSpanEnds(y, a, b, size)) return false;
  s.range = tri::ClipSpan(a.x, b.x, size);
  slopeOf.All(b.a, a.a, s.range.width, s.slope);
  for (int k = 0; k < N; ++k) s.start[k] = tri::ClipAdvance(a.a.v[k], s.slope[k], s.range.skipped);
  return true;
}

// Writes the pixels of a set-up span one at a time; value `depthValue` is the depth and only the first
// `used` values are stepped (the others are lanes that hold nothing). A pixel is written only if its depth
// is below its cell, and then receives pixelColour(values) (the pixel's values) and its depth. Pixel i has
// start + i x slope for every value, each slope added once a pixel.
template <int used, int N, class PixelColourFn>
void FillPixelByPixel(int16_t y, const mapped::SpanSetup<N>& s, int depthValue, const RasterTarget& target,
                      PixelColourFn pixelColour) {
  static_assert(used <= N, "stepped values");
  uint32_t* frame = target.frame + tri::CellIndex(y, s.range.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  int32_t v[N];
  for (int k = 0; k < N; ++k) v[k] = s.start[k];
  for (int32_t i = 0; i < s.range.count; ++i) {
    if (v[depthValue] < depth[i]) {  // the maps are read only for a pixel that passes
      depth[i] = v[depthValue];
      frame[i] = pixelColour(v);
    }
    for (int k = 0; k < used; ++k) v[k] = WrapAdd(v[k], s.slope[k]);
  }
}

// ---- Values in vectors ---------------------------------------------------------------------------------
//
// The grouped and the walked forms carry an edge's or a span end's values four to a vector: value 4m + k in
// lane k of vector m, unused lanes 0. Stepping, ordering, the slopes and the left clip then take one
// instruction per vector instead of one per value.

template <int M>
struct Lanes {
  simd::VecS32 v[M];
};

// Always inlined, as every helper the eight-lane units share: an out-of-line copy compiled there would carry
// their encodings to every caller the linker points at it.
template <int N>
__attribute__((always_inline)) inline Lanes<(N + 3) / 4> ToLanes(const int32_t (&value)[N]) {
  auto at = [&value](int k) { return k < N ? value[k] : 0; };
  Lanes<(N + 3) / 4> l;
  for (int m = 0; m < (N + 3) / 4; ++m) l.v[m] = simd::SetS32(at(4 * m), at(4 * m + 1), at(4 * m + 2), at(4 * m + 3));
  return l;
}

// Walker attributes held in M vectors.
template <int M>
struct LaneAttrs {
  using Attr = Lanes<M>;
  using AttrSlope = Lanes<M>;
  static void AttrStep(Attr& a, const AttrSlope& s) {
    for (int m = 0; m < M; ++m) a.v[m] = a.v[m] + s.v[m];
  }
  static void AttrSkip(Attr& a, const AttrSlope& s, int32_t rows) {
    for (int m = 0; m < M; ++m) a.v[m] = a.v[m] + simd::MulLanes(s.v[m], rows);
  }
};

// Truncating per-pixel slopes of the first N values (lanes past N are left 0).
template <int N>
struct TruncatedLaneSlopes {
  template <int M>
  Lanes<M> operator()(const Lanes<M>& delta, int16_t width) const {
    Lanes<M> q;
    for (int m = 0; m < M; ++m) {
      q.v[m] = 4 * m + 2 < N ? simd::DivTruncLanes(delta.v[m], width) : simd::DivTruncLowLanes(delta.v[m], width);
    }
    return q;
  }
};

// A span set up in vectors: its columns, and each value's start at the first drawn column and its slope.
template <int M>
struct LaneSpan {
  tri::SpanRange range;
  Lanes<M> start;
  Lanes<M> slope;
};

// SetUpSpan on vectors: row test, ordering, column tests, slopesOf(right - left, width) from the unclipped
// ends, then the left clip (only a clipped span pays for the multiply) and the right clamp.
template <int M, class SlopesFn>
__attribute__((always_inline)) inline bool SetUpLaneSpan(int16_t y, int16_t xa, Lanes<M> a, int16_t xb, Lanes<M> b,
                                                         const FrameSize& size, LaneSpan<M>& s, SlopesFn slopesOf) {
  if (!tri::OrderSpan(y, xa, a, xb, b, size)) return false;
  s.range = tri::ClipSpan(xa, xb, size);
  Lanes<M> delta;
  for (int m = 0; m < M; ++m) delta.v[m] = b.v[m] - a.v[m];
  s.slope = slopesOf(delta, static_cast<int16_t>(s.range.width));
  s.start = a;
  if (s.range.skipped != 0) {
    for (int m = 0; m < M; ++m) s.start.v[m] = a.v[m] + simd::MulLanes(s.slope.v[m], s.range.skipped);
  }
  return true;
}

// The scalar set-up of a lane span, for the one-pixel-per-step fills: one store per vector.
template <int M>
SpanSetup<4 * M> ToSpanSetup(const LaneSpan<M>& l) {
  SpanSetup<4 * M> s;
  s.range = l.range;
  for (int m = 0; m < M; ++m) {
    simd::StoreS32(s.start + 4 * m, l.start.v[m]);
    simd::StoreS32(s.slope + 4 * m, l.slope.v[m]);
  }
  return s;
}

// Moves the start of a set-up lane span past its groups of four that draw nothing, testing their depths
// alone (lane `depthValue`), so that a span hidden behind nearer cells, or the hidden part at its start,
// never forms its other values. The span then starts at the first group with a passing pixel, pixel i0, its
// values start + i0 x slope: the values the steps from the old start give it (the sums wrap). The groups are
// those of FillLaneSpan; false when no pixel passes (the last one to four pixels are tested as one masked
// group where their cells lie inside the targets, else left to the fill).
template <int M>
__attribute__((always_inline)) inline bool SkipHiddenStart(int16_t y, LaneSpan<M>& s, int depthValue,
                                                           const RasterTarget& target) {
  const int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  alignas(16) int32_t start[4], slope[4];
  simd::StoreS32(start, s.start.v[depthValue / 4]);
  simd::StoreS32(slope, s.slope.v[depthValue / 4]);
  simd::VecS32 z = simd::Ramp(start[depthValue % 4], slope[depthValue % 4]);
  const simd::VecS32 zStep = simd::SplatS32(WrapMul(slope[depthValue % 4], 4));
  const int32_t count = s.range.count;
  int32_t i0 = 0;
  for (; count - i0 > 4; i0 += 4) {
    if (simd::Any(simd::LessThan(z, simd::LoadS32(depth + i0)))) break;
    z = z + zStep;
  }
  if (count - i0 <= 4 && tri::GroupFits(s.range.first + i0, target.size) &&
      !simd::Any(simd::LessThan(z, simd::LoadS32(depth + i0)) & simd::FirstLanes(count - i0))) {
    return false;
  }
  if (i0 != 0) {
    s.range.first += i0;
    s.range.count -= i0;
    for (int m = 0; m < M; ++m) s.start.v[m] = s.start.v[m] + simd::MulLanes(s.slope.v[m], i0);
  }
  return true;
}

// Writes the pixels of a lane span in groups of four: lane j of values[k] holds value k of pixel j of the
// group. The last one to four pixels are one group whose lanes past the span end fail the test, so they read
// and write back their cells unchanged, when its four cells lie inside the targets; else they are single
// pixels. Lane `depthValue` is the depth; groupColours(values) gives the colours of a group with a passing
// pixel (only then is it called). Only the first `used` values but value `hole` are formed (the others are
// lanes that hold nothing and keep their first group's values).
//
// The depth steps four pixels a group. Up to four values step the same way, all held in registers. With more,
// their ramps and steps would not fit in the registers beside the colour rule's own, and the spilled steps
// would cost every group, a failing one too: then only a group with a passing pixel forms its values, each
// its first group's value plus groups x its four-pixel step, which is the stepped value (the sums wrap). A
// span whose colour rule leaves the registers room asks for every value to be stepped with allStepped.
template <int used, bool allStepped = used <= 4, int hole = -1, int M, class GroupColoursFn>
void FillLaneSpan(int16_t y, const LaneSpan<M>& s, int depthValue, const RasterTarget& target,
                  GroupColoursFn groupColours) {
  constexpr int N = 4 * M;
  static_assert(used <= N, "stepped values");
  simd::VecS32 value[N], step[N];
  for (int m = 0; m < M; ++m) {
    simd::VecS32 v4[4], s4[4];
    simd::RampsOf(s.start.v[m], s.slope.v[m], v4, s4);
    for (int j = 0; j < 4; ++j) {
      value[4 * m + j] = v4[j];
      step[4 * m + j] = s4[j];
    }
  }
  uint32_t* frame = target.frame + tri::CellIndex(y, s.range.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  // The stepped form: value[] holds the values of the group at pixel i. The other: value[] holds the first
  // group's values but the depth, which z carries.
  simd::VecS32 z = value[depthValue];
  const simd::VecS32 zStep = step[depthValue];
  auto valuesAt = [&](int32_t i) __attribute__((always_inline)) {
    Lanes<N> at;
    for (int k = 0; k < N; ++k) {
      at.v[k] = k >= used || k == hole || k == depthValue ? value[k]
                                                          : value[k] + simd::SplatLowProduct(step[k], i >> 2);
    }
    at.v[depthValue] = z;
    return at;
  };
  auto groupDepth = [&]() __attribute__((always_inline)) {
    return allStepped ? value[depthValue] : z;
  };
  auto colours = [&](int32_t i) __attribute__((always_inline)) {
    if constexpr (allStepped) {
      return groupColours(value);
    } else {
      return groupColours(valuesAt(i).v);
    }
  };
  auto group = [&](int32_t i) __attribute__((always_inline)) {
    simd::StoreNearerGroup(frame + i, depth + i, groupDepth(), [&] { return colours(i); });
    if constexpr (allStepped) {
      for (int k = 0; k < used; ++k) value[k] = value[k] + step[k];
    } else {
      z = z + zStep;
    }
  };
  auto fits = [&](int32_t i, int32_t) __attribute__((always_inline)) { return tri::GroupFits(s.range.first + i, target.size); };
  auto tail = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
    simd::StoreNearerGroup(frame + i, depth + i, groupDepth(), simd::FirstLanes(n), [&] { return colours(i); });
  };
  auto singles = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
    alignas(16) int32_t lane[N][4];
    if constexpr (allStepped) {
      for (int k = 0; k < N; ++k) simd::StoreS32(lane[k], value[k]);
    } else {
      const Lanes<N> at = valuesAt(i);
      for (int k = 0; k < N; ++k) simd::StoreS32(lane[k], at.v[k]);
    }
    for (int j = 0; j < n; ++j) {
      if (lane[depthValue][j] >= depth[i + j]) continue;
      simd::VecS32 one[N];
      for (int k = 0; k < N; ++k) one[k] = simd::SplatS32(lane[k][j]);
      depth[i + j] = lane[depthValue][j];
      frame[i + j] = static_cast<uint32_t>(simd::LowLane(groupColours(one)));
    }
  };
  span::FillGroupedSpan<4>(s.range.count, group, fits, tail, singles);
}

// ---- Edge walker policy --------------------------------------------------------------------------------

// Base of a mapped triangle's walker policy: N values stepped by integer slopes, truncating x slope. The
// rasterizer adds Corner, AttrStart, AttrSlopeOf and Span.
template <int N>
struct LinearPolicy : tri::TruncatedXSlope, tri::LinearIntAttrs<N> {};

// The same with the values in M vectors.
template <int M>
struct LanePolicy : tri::TruncatedXSlope, LaneAttrs<M> {};

}  // namespace mapped
}  // namespace kalvor
