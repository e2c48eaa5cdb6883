#include "raster/bump_texture_triangle.h"

#include "raster/detail/bump_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

using namespace bump_texture;

// Groups of four on values in vectors, every pixel slope rounded, the depth's too, a short span one pixel at
// a time. A pixel off the light map is black (its light texel 0 makes the product 0); a group with no pixel
// on the light map reads no texture texel. Inlined into the row walk: it runs once per row of every triangle.
template <bool shared>
__attribute__((always_inline)) inline void BumpTextureLaneSpan(int16_t y, int16_t xa, const ValueLanes& a, int16_t xb,
                                                               const ValueLanes& b, const uint32_t* bumpSlopes,
                                                               const uint32_t* lightMap, const uint32_t* textureMap,
                                                               const RasterTarget& target) {
  mapped::LaneSpan<2> s;
  if (!SetUpGroupedSpan<span::CoreUnit, shared>(y, xa, a, xb, b, bump::ShortSpan, bumpSlopes, lightMap, textureMap,
                                                target, s)) {
    return;
  }
  const int depthValue = shared ? SharedDepth : int{Depth};
  mapped::FillLaneSpan<shared ? SharedValueCount : int{ValueCount}>(y, s, depthValue, target,
                       [bumpSlopes, lightMap, textureMap](const simd::VecS32(&lane)[8]) __attribute__((always_inline)) {
                         const simd::VecS32 i = mapped::TexelIndices(lane[U], lane[V]);
                         const bump::LightPositions at = bump::BumpedLightPositions(i, lane[S], lane[T], bumpSlopes);
                         if (!simd::Any(at.inside)) return simd::SplatS32(0);
                         const simd::VecS32 texel =
                             mapped::GatherTexels(textureMap, shared ? i : mapped::TexelIndices(lane[P], lane[Q]));
                         return ModulateColours(bump::BumpedLightTexels(at, lightMap), texel);
                       });
}

}  // namespace

void DrawBumpTextureSpan(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                         const uint32_t* bumpSlopes, const uint32_t* lightMap, const uint32_t* textureMap,
                         const RasterTarget& target) {
  bump_texture::DrawSpan<BumpTextureLaneSpan<true>, BumpTextureLaneSpan<false>>(y, longEnd, shortEnd, bumpSlopes,
                                                                                lightMap, textureMap, target);
}

void DrawBumpTextureSpanScalar(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                               const uint8_t* bumpMap, const uint32_t* lightMap, const uint32_t* textureMap,
                               const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  mapped::SpanSetup<ValueCount> s;
  if (!mapped::SetUpSpan(y, Values(longEnd), Values(shortEnd), target.size, s, bump::RoundedPixelSlopes{-1})) return;
  FillPixels<span::CoreUnit, false>(y, s, bumpMap, lightMap, textureMap, target);
}

void DrawBumpTextureTriangle(const BumpTextureCorner (&corners)[3], const uint32_t* bumpSlopes,
                             const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target) {
  bump_texture::WalkTriangle<BumpTextureLaneSpan<true>, BumpTextureLaneSpan<false>>(corners, bumpSlopes, lightMap,
                                                                                    textureMap, target);
}

}  // namespace kalvor
