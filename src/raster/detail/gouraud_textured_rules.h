// Rules of the Gouraud-textured triangle (mode 6) shared by its four-lane and eight-lane forms: the values'
// layout in vectors and the edge walker policy, on top of mapped_rules.h.
//
// u, v, depth and the three channels, all 24.8 with the scale 256; channels, u and v taken as unsigned. In
// vectors: u, v, depth, 0 | blue, green, red, 0.
#pragma once

#include <cstdint>

#include "common/fixed_point.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace gouraud_textured {

enum Value { U, V, Depth, Blue, Green, Red, ValueCount };
// The same values in lanes: lane 3 holds nothing.
enum Lane { UnusedLane = 3, BlueLane, GreenLane, RedLane, LaneCount };

using ValueLanes = mapped::Lanes<2>;

inline ValueLanes Lanes(const GouraudTexturedSpanEnd& e) {
  return {{simd::SetS32(e.u, e.v, e.depth, 0), simd::SetS32(e.blue, e.green, e.red, 0)}};
}

// The span routine of a form on values in vectors.
using LaneSpanFn = void (*)(int16_t, int16_t, const ValueLanes&, int16_t, const ValueLanes&, const uint32_t*,
                            const RasterTarget&);

// The walker policy of a form whose span routine is DrawSpan, inlined into the row walk (the edges stay in
// registers across the rows).
template <LaneSpanFn DrawSpan>
struct Policy : mapped::LanePolicy<2> {
  using Corner = ShadeMapCorner;
  static Attr AttrStart(const Corner& c) {
    return {{simd::SetS32(mapped::CoordStart(mapped::FirstOf(c.tex)), mapped::CoordStart(mapped::SecondOf(c.tex)),
                          mapped::DepthStart(c.depth), 0),
             simd::SetS32(mapped::CoordStart(c.blue), mapped::CoordStart(c.green), mapped::CoordStart(c.red), 0)}};
  }
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    using mapped::CoordDiff;
    const simd::VecS32 coords =
        simd::SetS32(CoordDiff(mapped::FirstOf(a.tex), mapped::FirstOf(b.tex)),
                     CoordDiff(mapped::SecondOf(a.tex), mapped::SecondOf(b.tex)), Diff16(b.depth, a.depth), 0);
    const simd::VecS32 channels =
        simd::SetS32(CoordDiff(a.blue, b.blue), CoordDiff(a.green, b.green), CoordDiff(a.red, b.red), 0);
    return {{mapped::RowSlopeLanes(coords, dy), mapped::RowSlopeLanes(channels, dy)}};
  }
  __attribute__((always_inline)) void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort,
                                           const Attr& aShort) const {
    DrawSpan(y, xLong, aLong, xShort, aShort, map, target);
  }
  const uint32_t* map;
  RasterTarget target;
};

// Sorts, rejects and walks a triangle, one span per row (no coordinate test: the texel index wraps).
template <LaneSpanFn DrawSpan>
void WalkTriangle(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap, const RasterTarget& target) {
  const Policy<DrawSpan> policy{{}, textureMap, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

// The set-up of a span on values in vectors: truncating pixel slopes.
__attribute__((always_inline)) inline bool SetUpSpan(int16_t y, int16_t xa, const ValueLanes& a, int16_t xb,
                                                     const ValueLanes& b, const RasterTarget& target,
                                                     mapped::LaneSpan<2>& s) {
  return mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, mapped::TruncatedLaneSlopes<LaneCount>{});
}

}  // namespace gouraud_textured
}  // namespace kalvor
