#include "raster/textured_triangle.h"

#include "raster/mapped_rules.h"
#include "raster/simd.h"
#include "raster/triangle_rules.h"

namespace kalvor {
namespace {

using tri::Fill;

enum Value { U, V, Depth, ValueCount };

mapped::SpanEnd<ValueCount> Values(const TexturedSpanEnd& e) { return {e.x, {{e.u, e.v, e.depth}}}; }

template <Fill fill>
void TexturedSpan(int16_t y, const TexturedSpanEnd& a, const TexturedSpanEnd& b, const uint32_t* map,
                  const RasterTarget& target) {
  mapped::SpanSetup<ValueCount> s;
  if (!mapped::SetUpSpan(y, Values(a), Values(b), s)) return;
  // The texel is read only for a pixel that passes.
  mapped::FillMappedSpan<fill>(
      y, s, Depth, target,
      [&](const simd::VecS32(&lane)[ValueCount]) {
        return mapped::GatherTexels(map, mapped::TexelIndices(lane[U], lane[V]));
      },
      [&](const int32_t(&v)[ValueCount]) { return mapped::TexelAt(map, v[U], v[V]); });
}

struct TexturedCorner {
  uint32_t coord;
  int16_t z;
};

struct TexturedPolicy : mapped::LinearPolicy<ValueCount> {
  using Corner = TexturedCorner;
  static Attr AttrStart(const Corner& c) {
    return {{mapped::CoordStart(mapped::FirstOf(c.coord)), mapped::CoordStart(mapped::SecondOf(c.coord)),
             mapped::DepthStart(c.z)}};
  }
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    return {{mapped::CoordSlope(mapped::FirstOf(a.coord), mapped::FirstOf(b.coord), dy),
             mapped::CoordSlope(mapped::SecondOf(a.coord), mapped::SecondOf(b.coord), dy),
             mapped::DepthSlope(a.z, b.z, dy)}};
  }
  static TexturedSpanEnd SpanEnd(int16_t x, const Attr& a) { return {x, a.v[U], a.v[V], a.v[Depth]}; }
  void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort, const Attr& aShort) const {
    TexturedSpan<Fill::Grouped>(y, SpanEnd(xLong, aLong), SpanEnd(xShort, aShort), map, target);
  }
  const uint32_t* map;
  const RasterTarget& target;
};

}  // namespace

void DrawTexturedSpan(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                      const RasterTarget& target) {
  TexturedSpan<Fill::Grouped>(y, longEnd, shortEnd, map, target);
}

void DrawTexturedSpanScalar(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                            const RasterTarget& target) {
  TexturedSpan<Fill::Scalar>(y, longEnd, shortEnd, map, target);
}

void DrawTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t c0, uint32_t c1, uint32_t c2,
                          int16_t z0, int16_t z1, int16_t z2, const uint32_t* map, const RasterTarget& target) {
  // A coordinate outside the map drops the whole triangle; it needs no order, so testing it ahead of the
  // sort and the whole-triangle rejection drops exactly the same triangles.
  if (!mapped::InsideMap(c0) || !mapped::InsideMap(c1) || !mapped::InsideMap(c2)) return;
  const TexturedPolicy policy{{}, map, target};
  tri::WalkTriangle(policy, p0, p1, p2, TexturedCorner{c0, z0}, TexturedCorner{c1, z1}, TexturedCorner{c2, z2});
}

}  // namespace kalvor
