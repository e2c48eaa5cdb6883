#include "raster/bump_triangle.h"

#include "raster/bump_rules.h"
#include "raster/mapped_rules.h"

namespace kalvor {
namespace {

// Inlined into the row walk: it runs once per row of every triangle.
__attribute__((always_inline)) inline void BumpSpan(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd,
                                                    const uint8_t* bumpMap, const uint32_t* lightMap,
                                                    const RasterTarget& target) {
  using namespace bump;
  mapped::SpanSetup<PairValueCount> s;
  if (!mapped::SetUpSpan(y, PairValues(longEnd), PairValues(shortEnd), s, RoundedPixelSlopes{Depth})) return;
  FillOnePixelAtATime(y, s, Depth, target, [&](const int32_t(&v)[PairValueCount]) {
    return BumpedLightTexel(v[U], v[V], v[S], v[T], bumpMap, lightMap);  // black off the light map, depth kept
  });
}

}  // namespace

void DrawBumpSpan(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint8_t* bumpMap,
                  const uint32_t* lightMap, const RasterTarget& target) {
  BumpSpan(y, longEnd, shortEnd, bumpMap, lightMap, target);
}

void DrawBumpTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t tex0, uint32_t tex1, uint32_t tex2,
                      uint32_t env0, uint32_t env1, uint32_t env2, int16_t z0, int16_t z1, int16_t z2,
                      const uint8_t* bumpMap, const uint32_t* lightMap, const RasterTarget& target) {
  bump::WalkPairTriangle<uint8_t, BumpSpan>({p0, p1, p2}, {tex0, tex1, tex2}, {env0, env1, env2}, {z0, z1, z2},
                                                bumpMap, lightMap, target);
}

}  // namespace kalvor
