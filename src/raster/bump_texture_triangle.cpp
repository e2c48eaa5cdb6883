#include "raster/bump_texture_triangle.h"

#include "raster/detail/bump_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

enum Value { U, V, S, T, P, Q, Depth, ValueCount };

mapped::SpanEnd<ValueCount> Values(const BumpTextureSpanEnd& e) {
  return {e.x, {{e.u, e.v, e.s, e.t, e.p, e.q, e.depth}}};
}

using ValueLanes = mapped::Lanes<2>;  // u, v, s, t | p, q, depth

ValueLanes Lanes(const BumpTextureSpanEnd& e) {
  return mapped::ToLanes<ValueCount>({e.u, e.v, e.s, e.t, e.p, e.q, e.depth});
}

// The pixels of a set-up span, one at a time. Off the light map the pixel is black and the texture is not read.
void FillBumpTextureSpan(int16_t y, const mapped::SpanSetup<ValueCount>& s, const uint8_t* bumpMap,
                         const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target) {
  mapped::FillPixelByPixel<ValueCount>(y, s, Depth, target, [bumpMap, lightMap, textureMap](const auto& v) {
    const bump::LightPosition at = bump::BumpedLightPosition(v[U], v[V], v[S], v[T], bumpMap);
    return at.inside ? ModulateColour(lightMap[at.index], mapped::TexelAt(textureMap, v[P], v[Q])) : 0u;
  });
}

// Groups of four on values in vectors, every pixel slope rounded, the depth's too. A pixel off the light map
// is black (its light texel 0 makes the product 0); a group with no pixel on the light map reads no texture
// texel. Inlined into the row walk: it runs once per row of every triangle.
__attribute__((always_inline)) inline void BumpTextureLaneSpan(int16_t y, int16_t xa, const ValueLanes& a, int16_t xb,
                                                               const ValueLanes& b, const uint8_t* bumpMap,
                                                               const uint32_t* lightMap, const uint32_t* textureMap,
                                                               const RasterTarget& target) {
  mapped::LaneSpan<2> s;
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, bump::RoundedLaneSlopes<false>{})) return;
  mapped::FillLaneSpan(y, s, Depth, target, [bumpMap, lightMap, textureMap](const simd::VecS32(&lane)[8]) __attribute__((always_inline)) {
    const bump::LightPositions at = bump::BumpedLightPositions(lane[U], lane[V], lane[S], lane[T], bumpMap);
    if (!simd::Any(at.inside)) return simd::SplatS32(0);
    const simd::VecS32 texel = mapped::GatherTexels(textureMap, mapped::TexelIndices(lane[P], lane[Q]));
    return ModulateColours(bump::BumpedLightTexels(at, lightMap), texel);
  });
}

// Every row slope, the edge x and the depth included, is the rounded quotient by dy / 255. The edges step
// 255/256 of their true slope; two triangles sharing an edge walk it alike, so no gap opens between them.
struct BumpTexturePolicy : mapped::LaneAttrs<2> {
  using Corner = BumpTextureCorner;
  static int32_t XSlope(int16_t dx, int16_t dy) { return bump::DividedRowSlope(dx, dy); }
  static Attr AttrStart(const Corner& c) {
    auto start = mapped::CoordStart;
    return mapped::ToLanes<ValueCount>({start(mapped::FirstOf(c.bump)), start(mapped::SecondOf(c.bump)),
                                        start(mapped::FirstOf(c.env)), start(mapped::SecondOf(c.env)),
                                        start(mapped::FirstOf(c.tex)), start(mapped::SecondOf(c.tex)),
                                        mapped::DepthStart(c.depth)});
  }
  // Each slope is DividedRowSlope(delta, dy); the seven quotients by g = dy / 255 come from two four-wide
  // divisions.
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    using bump::CoordDelta;
    using mapped::FirstOf;
    using mapped::SecondOf;
    const int32_t delta[ValueCount] = {CoordDelta(FirstOf(a.bump), FirstOf(b.bump)),
                                       CoordDelta(SecondOf(a.bump), SecondOf(b.bump)),
                                       CoordDelta(FirstOf(a.env), FirstOf(b.env)),
                                       CoordDelta(SecondOf(a.env), SecondOf(b.env)),
                                       CoordDelta(FirstOf(a.tex), FirstOf(b.tex)),
                                       CoordDelta(SecondOf(a.tex), SecondOf(b.tex)),
                                       Diff16(b.depth, a.depth)};
    const mapped::Lanes<2> d = mapped::ToLanes(delta);
    const float g = bump::RowStepDivisor(dy);
    return {{bump::RoundedQuotientLanes(d.v[0], g), bump::RoundedQuotientLanes(d.v[1], g)}};
  }
  void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort, const Attr& aShort) const {
    BumpTextureLaneSpan(y, xLong, aLong, xShort, aShort, bumpMap, lightMap, textureMap, target);
  }
  const uint8_t* bumpMap;
  const uint32_t* lightMap;
  const uint32_t* textureMap;
  RasterTarget target;
};

}  // namespace

void DrawBumpTextureSpan(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd, const uint8_t* bumpMap,
                         const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  BumpTextureLaneSpan(y, longEnd.x, Lanes(longEnd), shortEnd.x, Lanes(shortEnd), bumpMap, lightMap, textureMap,
                      target);
}

void DrawBumpTextureSpanScalar(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                               const uint8_t* bumpMap, const uint32_t* lightMap, const uint32_t* textureMap,
                               const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  mapped::SpanSetup<ValueCount> s;
  if (!mapped::SetUpSpan(y, Values(longEnd), Values(shortEnd), target.size, s, bump::RoundedPixelSlopes{-1})) return;
  FillBumpTextureSpan(y, s, bumpMap, lightMap, textureMap, target);
}

void DrawBumpTextureTriangle(const BumpTextureCorner (&corners)[3], const uint8_t* bumpMap, const uint32_t* lightMap,
                             const uint32_t* textureMap, const RasterTarget& target) {
  const BumpTexturePolicy policy{{}, bumpMap, lightMap, textureMap, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

}  // namespace kalvor
