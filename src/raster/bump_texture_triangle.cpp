#include "raster/bump_texture_triangle.h"

#include "raster/detail/bump_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

enum Value { U, V, S, T, P, Q, Depth, ValueCount };

// The mode-8 dispatch passes every corner's TexCoord as its bump and its texture coordinate. Interpolated by
// the same rules from the same values, (p, q) then equals (u, v) at every pixel, so a triangle or a span whose
// ends all have p = u and q = v carries only u, v, s, t and the depth (the Shared layout: u, v, s, t | depth)
// and reads the texture at the bump element.
constexpr int SharedDepth = 4, SharedValueCount = SharedDepth + 1;

mapped::SpanEnd<ValueCount> Values(const BumpTextureSpanEnd& e) {
  return {e.x, {{e.u, e.v, e.s, e.t, e.p, e.q, e.depth}}};
}

using ValueLanes = mapped::Lanes<2>;  // u, v, s, t | p, q, depth, or u, v, s, t | depth

template <bool shared>
ValueLanes Lanes(const BumpTextureSpanEnd& e) {
  if (shared) return mapped::ToLanes<SharedValueCount>({e.u, e.v, e.s, e.t, e.depth});
  return mapped::ToLanes<ValueCount>({e.u, e.v, e.s, e.t, e.p, e.q, e.depth});
}

bool SharesCoordinates(const BumpTextureSpanEnd& e) { return e.p == e.u && e.q == e.v; }

// The pixels of a set-up span, one at a time. Off the light map the pixel is black and the texture is not read.
template <bool shared, class SpanSetup>
void FillBumpTexturePixels(int16_t y, const SpanSetup& s, const uint8_t* bumpMap, const uint32_t* lightMap,
                           const uint32_t* textureMap, const RasterTarget& target) {
  mapped::FillPixelByPixel<shared ? SharedValueCount : int{ValueCount}>(
      y, s, shared ? SharedDepth : int{Depth}, target, [bumpMap, lightMap, textureMap](const auto& v) {
        const bump::LightPosition at = bump::BumpedLightPosition(v[U], v[V], v[S], v[T], bumpMap);
        if (!at.inside) return 0u;
        return ModulateColour(lightMap[at.index], mapped::TexelAt(textureMap, v[shared ? U : P], v[shared ? V : Q]));
      });
}

// Groups of four on values in vectors, every pixel slope rounded, the depth's too, a short span one pixel at
// a time. A pixel off the light map is black (its light texel 0 makes the product 0); a group with no pixel
// on the light map reads no texture texel. Inlined into the row walk: it runs once per row of every triangle.
template <bool shared>
__attribute__((always_inline)) inline void BumpTextureLaneSpan(int16_t y, int16_t xa, const ValueLanes& a, int16_t xb,
                                                               const ValueLanes& b, const uint8_t* bumpMap,
                                                               const uint32_t* lightMap, const uint32_t* textureMap,
                                                               const RasterTarget& target) {
  mapped::LaneSpan<2> s;
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, bump::RoundedLaneSlopes<false>{})) return;
  if (s.range.count < bump::ShortSpan) {
    FillBumpTexturePixels<shared>(y, mapped::ToSpanSetup(s), bumpMap, lightMap, textureMap, target);
    return;
  }
  const int depthValue = shared ? SharedDepth : int{Depth};
  mapped::FillLaneSpan<shared ? SharedValueCount : int{ValueCount}>(y, s, depthValue, target,
                       [bumpMap, lightMap, textureMap](const simd::VecS32(&lane)[8]) __attribute__((always_inline)) {
                         const simd::VecS32 i = mapped::TexelIndices(lane[U], lane[V]);
                         const bump::LightPositions at = bump::BumpedLightPositions(i, lane[S], lane[T], bumpMap);
                         if (!simd::Any(at.inside)) return simd::SplatS32(0);
                         const simd::VecS32 texel =
                             mapped::GatherTexels(textureMap, shared ? i : mapped::TexelIndices(lane[P], lane[Q]));
                         return ModulateColours(bump::BumpedLightTexels(at, lightMap), texel);
                       });
}

// Every row slope, the edge x and the depth included, is the rounded quotient by dy / 255. The edges step
// 255/256 of their true slope; two triangles sharing an edge walk it alike, so no gap opens between them.
template <bool shared>
struct BumpTexturePolicy : mapped::LaneAttrs<2> {
  using Corner = BumpTextureCorner;
  static int32_t XSlope(int16_t dx, int16_t dy) { return bump::DividedRowSlope(dx, dy); }
  static Attr AttrStart(const Corner& c) {
    auto start = mapped::CoordStart;
    const int32_t u = start(mapped::FirstOf(c.bump)), v = start(mapped::SecondOf(c.bump));
    const int32_t s = start(mapped::FirstOf(c.env)), t = start(mapped::SecondOf(c.env));
    if (shared) return mapped::ToLanes<SharedValueCount>({u, v, s, t, mapped::DepthStart(c.depth)});
    return mapped::ToLanes<ValueCount>(
        {u, v, s, t, start(mapped::FirstOf(c.tex)), start(mapped::SecondOf(c.tex)), mapped::DepthStart(c.depth)});
  }
  // Each slope is DividedRowSlope(delta, dy); the quotients by g = dy / 255 come from two four-wide divisions.
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    using bump::CoordDelta;
    using mapped::FirstOf;
    using mapped::SecondOf;
    const int32_t du = CoordDelta(FirstOf(a.bump), FirstOf(b.bump)), dv = CoordDelta(SecondOf(a.bump), SecondOf(b.bump));
    const int32_t ds = CoordDelta(FirstOf(a.env), FirstOf(b.env)), dt = CoordDelta(SecondOf(a.env), SecondOf(b.env));
    const int32_t dz = Diff16(b.depth, a.depth);
    const mapped::Lanes<2> d =
        shared ? mapped::ToLanes<SharedValueCount>({du, dv, ds, dt, dz})
               : mapped::ToLanes<ValueCount>({du, dv, ds, dt, CoordDelta(FirstOf(a.tex), FirstOf(b.tex)),
                                              CoordDelta(SecondOf(a.tex), SecondOf(b.tex)), dz});
    const float g = bump::RowStepDivisor(dy);
    return {{bump::RoundedQuotientLanes(d.v[0], g), bump::RoundedQuotientLanes(d.v[1], g)}};
  }
  void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort, const Attr& aShort) const {
    BumpTextureLaneSpan<shared>(y, xLong, aLong, xShort, aShort, bumpMap, lightMap, textureMap, target);
  }
  const uint8_t* bumpMap;
  const uint32_t* lightMap;
  const uint32_t* textureMap;
  RasterTarget target;
};

template <bool shared>
void WalkBumpTextureTriangle(const BumpTextureCorner (&corners)[3], const uint8_t* bumpMap, const uint32_t* lightMap,
                             const uint32_t* textureMap, const RasterTarget& target) {
  const BumpTexturePolicy<shared> policy{{}, bumpMap, lightMap, textureMap, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

}  // namespace

void DrawBumpTextureSpan(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd, const uint8_t* bumpMap,
                         const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  if (SharesCoordinates(longEnd) && SharesCoordinates(shortEnd)) {
    BumpTextureLaneSpan<true>(y, longEnd.x, Lanes<true>(longEnd), shortEnd.x, Lanes<true>(shortEnd), bumpMap, lightMap,
                              textureMap, target);
  } else {
    BumpTextureLaneSpan<false>(y, longEnd.x, Lanes<false>(longEnd), shortEnd.x, Lanes<false>(shortEnd), bumpMap,
                               lightMap, textureMap, target);
  }
}

void DrawBumpTextureSpanScalar(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                               const uint8_t* bumpMap, const uint32_t* lightMap, const uint32_t* textureMap,
                               const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  mapped::SpanSetup<ValueCount> s;
  if (!mapped::SetUpSpan(y, Values(longEnd), Values(shortEnd), target.size, s, bump::RoundedPixelSlopes{-1})) return;
  FillBumpTexturePixels<false>(y, s, bumpMap, lightMap, textureMap, target);
}

void DrawBumpTextureTriangle(const BumpTextureCorner (&corners)[3], const uint8_t* bumpMap, const uint32_t* lightMap,
                             const uint32_t* textureMap, const RasterTarget& target) {
  auto shares = [](const BumpTextureCorner& c) { return c.tex == c.bump; };
  if (shares(corners[0]) && shares(corners[1]) && shares(corners[2])) {
    WalkBumpTextureTriangle<true>(corners, bumpMap, lightMap, textureMap, target);
  } else {
    WalkBumpTextureTriangle<false>(corners, bumpMap, lightMap, textureMap, target);
  }
}

}  // namespace kalvor
