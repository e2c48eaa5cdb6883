#include "raster/double_texture_triangle.h"

#include "raster/detail/bump_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

// Both look-ups wrap over their maps; the light map row comes from t and its column from s, as in the plain
// environment look-up (not the transposed one of the bump modes).
void DoubleTextureSpanScalar(int16_t y, const DoubleTextureSpanEnd& a, const DoubleTextureSpanEnd& b,
                             const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target) {
  using namespace bump;
  mapped::SpanSetup<PairValueCount> s;
  if (!mapped::SetUpSpan(y, PairValues(a), PairValues(b), target.size, s, RoundedPixelSlopes{Depth})) return;
  FillDoubleTexturePixels<span::CoreUnit>(y, s, textureMap, lightMap, target);
}

// Groups of four on values in vectors, the same look-ups four at a time, from the first group with a pixel in
// front. Inlined into the row walk: it runs once per row of every triangle.
__attribute__((always_inline)) inline void DoubleTextureLaneSpan(int16_t y, int16_t xa, const bump::PairLanes& a,
                                                                 int16_t xb, const bump::PairLanes& b,
                                                                 const uint32_t* textureMap, const uint32_t* lightMap,
                                                                 const RasterTarget& target) {
  using namespace bump;
  mapped::LaneSpan<2> s;
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, RoundedLaneSlopes<true>{})) return;
  if (!mapped::SkipHiddenStart(y, s, Depth, target)) return;
  mapped::FillLaneSpan<PairValueCount>(y, s, Depth, target, [textureMap, lightMap](const simd::VecS32(&lane)[8]) {
    const simd::VecS32 texel = mapped::GatherTexels(textureMap, mapped::TexelIndices(lane[U], lane[V]));
    const simd::VecS32 light = mapped::GatherTexels(lightMap, mapped::TexelIndices(lane[S], lane[T]));
    return ModulateColours(light, texel);
  });
}

}  // namespace

void DrawDoubleTextureSpan(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                           const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  DoubleTextureLaneSpan(y, longEnd.x, bump::ToPairLanes(longEnd), shortEnd.x, bump::ToPairLanes(shortEnd), textureMap,
                        lightMap, target);
}

void DrawDoubleTextureSpanScalar(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                                 const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  DoubleTextureSpanScalar(y, longEnd, shortEnd, textureMap, lightMap, target);
}

void DrawDoubleTextureTriangle(const TexEnvCorner (&corners)[3], const uint32_t* textureMap, const uint32_t* lightMap,
                               const RasterTarget& target) {
  bump::WalkPairTriangle<uint32_t, DoubleTextureLaneSpan>(corners, textureMap, lightMap, target);
}

}  // namespace kalvor
