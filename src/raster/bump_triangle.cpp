#include "raster/bump_triangle.h"

#include "raster/detail/bump_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/span_forms.h"

namespace kalvor {
namespace {

// Groups of four on values in vectors: the bump look-up four pixels at a time; black off the light map, its
// depth still written. A short span goes one pixel at a time. All five values are stepped: with this colour
// rule they fit in the registers. Inlined into the row walk: it runs once per row of every triangle.
__attribute__((always_inline)) inline void BumpLaneSpan(int16_t y, int16_t xa, const bump::PairLanes& a, int16_t xb,
                                                        const bump::PairLanes& b, const uint32_t* bumpSlopes,
                                                        const uint32_t* lightMap, const RasterTarget& target) {
  using namespace bump;
  mapped::LaneSpan<2> s;
  if (!SetUpGroupedSpan<span::CoreUnit>(y, xa, a, xb, b, ShortSpan, bumpSlopes, lightMap, target, s)) return;
  auto colours = [bumpSlopes, lightMap](const simd::VecS32(&lane)[8]) __attribute__((always_inline)) {
    const LightPositions at =
        BumpedLightPositions(mapped::TexelIndices(lane[U], lane[V]), lane[S], lane[T], bumpSlopes);
    return BumpedLightTexels(at, lightMap);
  };
  mapped::FillLaneSpan<PairValueCount, true>(y, s, Depth, target, colours);
}

}  // namespace

void DrawBumpSpan(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint32_t* bumpSlopes,
                  const uint32_t* lightMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  BumpLaneSpan(y, longEnd.x, bump::ToPairLanes(longEnd), shortEnd.x, bump::ToPairLanes(shortEnd), bumpSlopes,
               lightMap, target);
}

void DrawBumpSpanScalar(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint8_t* bumpMap,
                        const uint32_t* lightMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  using namespace bump;
  mapped::SpanSetup<PairValueCount> s;
  if (!mapped::SetUpSpan(y, PairValues(longEnd), PairValues(shortEnd), target.size, s, RoundedPixelSlopes{Depth})) return;
  FillBumpPixels<span::CoreUnit>(y, s, bumpMap, lightMap, target);
}

void DrawBumpTriangle(const TexEnvCorner (&corners)[3], const uint32_t* bumpSlopes, const uint32_t* lightMap,
                      const RasterTarget& target) {
  bump::WalkPairTriangle<uint32_t, BumpLaneSpan>(corners, bumpSlopes, lightMap, target);
}

}  // namespace kalvor
