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
#include "raster/simd.h"
#include "raster/triangle_rules.h"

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
inline int32_t CoordSlope(uint16_t a, uint16_t b, int16_t dy) {
  return tri::TruncatedSlope(Diff16(static_cast<int16_t>(b), static_cast<int16_t>(a)), 256, dy);
}
inline int32_t DepthSlope(int16_t a, int16_t b, int16_t dy) { return tri::TruncatedSlope(Diff16(b, a), 256, dy); }

// Texel index of 24.8 coordinates: ((v >> 8) x 512 + (u >> 8)) AND 0x3FFFF, shifts of the unsigned 32-bit
// values. Only the low 18 bits survive, so a hostile coordinate still reads inside the map; in-range
// coordinates are left unchanged, and u = 512 lands on column 0 of the next row.
inline uint32_t TexelIndex(int32_t u, int32_t v) {
  return ((static_cast<uint32_t>(v) >> 8) * MapSide + (static_cast<uint32_t>(u) >> 8)) & MapIndexMask;
}
inline uint32_t TexelAt(const uint32_t* map, int32_t u, int32_t v) { return map[TexelIndex(u, v)]; }

// The four indices of a group at once, the same arithmetic lane by lane.
inline simd::VecS32 TexelIndices(simd::VecS32 u, simd::VecS32 v) {
  const __m128i row = _mm_slli_epi32(_mm_srli_epi32(v.v, 8), 9);
  const __m128i index = _mm_add_epi32(row, _mm_srli_epi32(u.v, 8));
  return {_mm_and_si128(index, _mm_set1_epi32(static_cast<int32_t>(MapIndexMask)))};
}

// Fetches the four texels of a group; the indices are reduced already.
inline simd::VecS32 GatherTexels(const uint32_t* map, simd::VecS32 index) {
  alignas(16) uint32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), index.v);
  return {_mm_setr_epi32(static_cast<int32_t>(map[i[0]]), static_cast<int32_t>(map[i[1]]),
                         static_cast<int32_t>(map[i[2]]), static_cast<int32_t>(map[i[3]]))};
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
  int32_t start[N];
  int32_t slope[N];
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
      const simd::VecS32 delta = {_mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right.v + k)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(left.v + k)))};
      _mm_storeu_si128(reinterpret_cast<__m128i*>(slope + k),
                       simd::DivTruncLanes(delta, static_cast<int16_t>(width)).v);
    }
    for (; k < N; ++k) slope[k] = tri::PixelSlope(right.v[k], left.v[k], width);
  }
};

// Row test, ordering (all values move with their x), column tests, per-pixel slopes from the unclipped ends,
// then the left clip (each start advanced by slope x skipped) and the right clamp. False when the row draws
// nothing. Inlined into each span routine: it runs once per row of every triangle.
template <int N, class PixelSlopeFn = TruncatedPixelSlope>
__attribute__((always_inline)) inline bool SetUpSpan(int16_t y, SpanEnd<N> a, SpanEnd<N> b, SpanSetup<N>& s,
                                                     PixelSlopeFn slopeOf = {}) {
  if (!tri::OrderSpanEnds(y, a, b)) return false;
  s.range = tri::ClipSpan(a.x, b.x);
  slopeOf.All(b.a, a.a, s.range.width, s.slope);
  for (int k = 0; k < N; ++k) s.start[k] = tri::ClipAdvance(a.a.v[k], s.slope[k], s.range.skipped);
  return true;
}

// The values of N interpolated quantities for a group of four pixels: lane j holds pixel j of the group;
// Advance moves on to the next group (four slopes at once).
template <int N>
struct GroupLanes {
  explicit GroupLanes(const SpanSetup<N>& s) {
    for (int k = 0; k < N; ++k) {
      value[k] = simd::Ramp(s.start[k], s.slope[k]);
      step[k] = simd::SplatS32(WrapMul(s.slope[k], 4));
    }
  }
  void Advance() {
    for (int k = 0; k < N; ++k) value[k] = value[k] + step[k];
  }
  simd::VecS32 value[N];
  simd::VecS32 step[N];
};

// Writes the pixels of a set-up span; value `depthValue` is the depth. A pixel is written only if its depth is
// below its cell, and then receives pixelColour(values) (values: the pixel's N values) and its depth.
// Grouped: groups of four while four remain, then single pixels; a group's depth tests are made together and
// groupColours(lanes) gives its four colours, called only if some pixel of the group passes. Scalar: one
// pixel at a time (groupColours is not used). Pixel i of either form has start + i x slope for every value.
template <tri::Fill fill, int N, class GroupColoursFn, class PixelColourFn>
void FillMappedSpan(int16_t y, const mapped::SpanSetup<N>& s, int depthValue, const RasterTarget& target,
                    GroupColoursFn&& groupColours, PixelColourFn&& pixelColour) {
  uint32_t* frame = target.frame + tri::CellIndex(y, s.range.first);
  int32_t* depth = target.depth + tri::CellIndex(y, s.range.first);
  const int32_t count = s.range.count;
  int32_t i = 0;
  if constexpr (fill == tri::Fill::Grouped) {
    if (count >= 4) {
      mapped::GroupLanes<N> lanes(s);
      for (; count - i >= 4; i += 4) {
        simd::StoreNearerGroup(frame + i, depth + i, lanes.value[depthValue],
                               [&] { return groupColours(lanes.value); });
        lanes.Advance();
      }
    }
  }
  // The single pixels continue from the first values the groups did not use, adding each slope once a pixel.
  int32_t v[N];
  for (int k = 0; k < N; ++k) v[k] = tri::PixelValue(s.start[k], s.slope[k], i);
  for (; i < count; ++i) {
    if (v[depthValue] < depth[i]) {  // the maps are read only for a pixel that passes
      depth[i] = v[depthValue];
      frame[i] = pixelColour(v);
    }
    for (int k = 0; k < N; ++k) v[k] = WrapAdd(v[k], s.slope[k]);
  }
}

// ---- Edge walker policy --------------------------------------------------------------------------------

// Base of a mapped triangle's walker policy: N values stepped by integer slopes, truncating x slope. The
// rasterizer adds Corner, AttrStart, AttrSlopeOf and Span.
template <int N>
struct LinearPolicy : tri::TruncatedXSlope, tri::LinearIntAttrs<N> {};

}  // namespace mapped
}  // namespace kalvor
