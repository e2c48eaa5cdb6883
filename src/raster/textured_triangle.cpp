#include "raster/textured_triangle.h"

#include "raster/detail/mapped_rules.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

using tri::Fill;

enum Value { U, V, Depth, ValueCount };

mapped::SpanEnd<ValueCount> Values(const TexturedSpanEnd& e) { return {e.x, {{e.u, e.v, e.depth}}}; }

// One pixel at a time, every slope a scalar division: the form the grouped one must equal.
void TexturedSpanScalar(int16_t y, const TexturedSpanEnd& a, const TexturedSpanEnd& b, const uint32_t* map,
                        const RasterTarget& target) {
  mapped::SpanSetup<ValueCount> s;
  if (!mapped::SetUpSpan(y, Values(a), Values(b), target.size, s)) return;
  mapped::FillPixelByPixel<ValueCount>(y, s, Depth, target, [&](const int32_t(&v)[ValueCount]) {
    return mapped::TexelAt(map, v[U], v[V]);  // read only for a pixel that passes
  });
}

using ValueLanes = mapped::Lanes<1>;  // u, v, depth

// Groups of four from values in one vector; a group reads its four texels only if one of its pixels passes.
__attribute__((always_inline)) inline void TexturedLaneSpan(int16_t y, int16_t xa, const ValueLanes& a, int16_t xb,
                                                            const ValueLanes& b, const uint32_t* map,
                                                            const RasterTarget& target) {
  mapped::LaneSpan<1> s;
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, mapped::TruncatedLaneSlopes<ValueCount>{})) return;
  mapped::FillLaneSpan<ValueCount>(y, s, Depth, target, [map](const simd::VecS32(&lane)[4]) {
    return mapped::GatherTexels(map, mapped::TexelIndices(lane[U], lane[V]));
  });
}

ValueLanes Lanes(const TexturedSpanEnd& e) { return mapped::ToLanes<ValueCount>({e.u, e.v, e.depth}); }

struct TexturedPolicy : mapped::LanePolicy<1> {
  using Corner = MapCorner;
  static Attr AttrStart(const Corner& c) {
    return mapped::ToLanes<ValueCount>({mapped::CoordStart(mapped::FirstOf(c.coord)),
                                        mapped::CoordStart(mapped::SecondOf(c.coord)), mapped::DepthStart(c.depth)});
  }
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    using mapped::CoordDiff;
    return {{mapped::RowSlopeLanes(
        simd::SetS32(CoordDiff(mapped::FirstOf(a.coord), mapped::FirstOf(b.coord)),
                     CoordDiff(mapped::SecondOf(a.coord), mapped::SecondOf(b.coord)), Diff16(b.depth, a.depth), 0),
        dy)}};
  }
  __attribute__((always_inline)) void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort,
                                           const Attr& aShort) const {
    TexturedLaneSpan(y, xLong, aLong, xShort, aShort, map, target);
  }
  const uint32_t* map;
  RasterTarget target;
};

}  // namespace

void DrawTexturedSpan(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                      const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  TexturedLaneSpan(y, longEnd.x, Lanes(longEnd), shortEnd.x, Lanes(shortEnd), map, target);
}

void DrawTexturedSpanScalar(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                            const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  TexturedSpanScalar(y, longEnd, shortEnd, map, target);
}

void DrawTexturedTriangle(const MapCorner (&corners)[3], const uint32_t* map, const RasterTarget& target) {
  // A coordinate outside the map drops the whole triangle; it needs no order, so testing it ahead of the
  // sort and the whole-triangle rejection drops exactly the same triangles.
  for (const MapCorner& c : corners) {
    if (!mapped::InsideMap(c.coord)) return;
  }
  const TexturedPolicy policy{{}, map, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

}  // namespace kalvor
