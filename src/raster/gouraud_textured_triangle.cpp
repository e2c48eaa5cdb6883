#include "raster/gouraud_textured_triangle.h"

#include "raster/detail/gouraud_textured_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

using namespace gouraud_textured;

mapped::SpanEnd<ValueCount> Values(const GouraudTexturedSpanEnd& e) {
  return {e.x, {{e.u, e.v, e.depth, e.blue, e.green, e.red}}};
}

// Each colour byte of the texel times its factor, >> 8; the texel's alpha byte is kept.
uint32_t ShadeTexelScalar(uint32_t texel, const uint32_t (&factor)[3]) {
  uint32_t pixel = texel & 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    const uint32_t byte = (texel >> (8 * c)) & 0xFFu;
    pixel |= ((byte * factor[c]) >> 8) << (8 * c);
  }
  return pixel;
}

// One pixel at a time, each channel product on its own, every slope a scalar division.
void GouraudTexturedSpanScalar(int16_t y, const GouraudTexturedSpanEnd& a, const GouraudTexturedSpanEnd& b,
                               const uint32_t* map, const RasterTarget& target) {
  mapped::SpanSetup<ValueCount> s;
  if (!mapped::SetUpSpan(y, Values(a), Values(b), target.size, s)) return;
  uint32_t* frame = target.frame + tri::CellIndex(y, s.range.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  for (int32_t i = 0; i < s.range.count; ++i) {
    int32_t v[ValueCount];
    for (int k = 0; k < ValueCount; ++k) v[k] = tri::PixelValue(s.start[k], s.slope[k], i);
    if (v[Depth] >= depth[i]) continue;
    depth[i] = v[Depth];
    // The limit of ChannelByte is reached only by far-off corners, whose spans wrap.
    const uint32_t factor[3] = {ChannelByte(v[Blue]), ChannelByte(v[Green]), ChannelByte(v[Red])};
    frame[i] = ShadeTexelScalar(mapped::TexelAt(map, v[U], v[V]), factor);
  }
}

// The same product in 16-bit lanes: `channels` holds the 24.8 blue, green and red of the pixel in lanes 0..2
// (lane 3 is unused). The alpha lane is multiplied by 256, which keeps it.
uint32_t ShadeTexelPacked(uint32_t texel, simd::VecS32 channels) {
  using simd::SetS16;
  const simd::VecS32 factor32 = simd::ShiftRightArithmetic(channels, 8);
  const simd::Vec16 limit = SetS16(ChannelMax, ChannelMax, ChannelMax, 0, 0, 0, 0, 0);
  const simd::Vec16 alphaFactor = SetS16(0, 0, 0, Fixed8One, 0, 0, 0, 0);
  const simd::Vec16 factor16 =
      simd::Clamp16(simd::PackToS16(factor32, factor32), SetS16(0, 0, 0, 0, 0, 0, 0, 0), limit) | alphaFactor;
  const simd::Vec16 texel16 = simd::WidenLowBytes(simd::InLowLane(static_cast<int32_t>(texel)));
  const simd::Vec16 product = simd::ShiftRightLogical(simd::MultiplyLow16(texel16, factor16), 8);
  return static_cast<uint32_t>(simd::LowLane(simd::PackToBytes(product, product)));
}

// The pixels of a short span one per step: u, v and depth stepped as integers, the three channels as the
// vector whose packed product the pixel takes. Below a few groups, the set-up of the groups costs more than
// they save.
__attribute__((always_inline)) inline void FillShortSpan(int16_t y, const mapped::LaneSpan<2>& s, const uint32_t* map,
                                                         const RasterTarget& target) {
  uint32_t* frame = target.frame + tri::CellIndex(y, s.range.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  alignas(16) int32_t start[4], slope[4];
  simd::StoreS32(start, s.start.v[0]);
  simd::StoreS32(slope, s.slope.v[0]);
  int32_t u = start[U], v = start[V], z = start[Depth];
  simd::VecS32 channels = s.start.v[1];
  const simd::VecS32 channelStep = s.slope.v[1];
  for (int32_t i = 0; i < s.range.count; ++i) {
    if (z < depth[i]) {
      depth[i] = z;
      frame[i] = ShadeTexelPacked(mapped::TexelAt(map, u, v), channels);
    }
    u = WrapAdd(u, slope[U]);
    v = WrapAdd(v, slope[V]);
    z = WrapAdd(z, slope[Depth]);
    channels = channels + channelStep;
  }
}

// Spans longer than this are drawn in groups of four.
constexpr int32_t ShortSpan = 16;

// Four shaded texels at once: the channel bytes (ChannelByte of each 24.8 channel, as the saturating packs
// clamp) widened to 16 bits beside the texel bytes; the alpha factor 0xFF plus 1 is 256, which keeps alpha.
simd::VecS32 ShadeTexels(simd::VecS32 texels, simd::VecS32 blue, simd::VecS32 green, simd::VecS32 red) {
  using namespace simd;
  const VecS32 factors = PackClampedChannels(blue, green, red);
  const Vec16 alphaOne = SetS16(0, 0, 0, 1, 0, 0, 0, 1);
  auto shade = [alphaOne](Vec16 texel, Vec16 factor) {
    return ShiftRightLogical(MultiplyLow16(texel, factor + alphaOne), 8);
  };
  return PackToBytes(shade(WidenLowBytes(texels), WidenLowBytes(factors)),
                     shade(WidenHighBytes(texels), WidenHighBytes(factors)));
}


// Groups of four from values in vectors; a group reads its texels only if one of its pixels passes. Out of
// the row walk, its values passed in registers: the walk then keeps its own in registers for the short spans
// it draws itself, and stores nothing for them.
__attribute__((noinline, flatten)) void FillLongSpan(int16_t y, tri::SpanRange range, simd::VecS32 start0,
                                                     simd::VecS32 start1, simd::VecS32 slope0, simd::VecS32 slope1,
                                                     const uint32_t* map, const RasterTarget& target) {
  const mapped::LaneSpan<2> s{range, {{start0, start1}}, {{slope0, slope1}}};
  mapped::FillLaneSpan<LaneCount, false, UnusedLane>(y, s, Depth, target, [map](const simd::VecS32(&lane)[8]) {
    return ShadeTexels(mapped::GatherTexels(map, mapped::TexelIndices(lane[U], lane[V])), lane[BlueLane],
                       lane[GreenLane], lane[RedLane]);
  });
}

// A short span one pixel per step, a longer one in groups from its first group with a pixel in front. Inlined
// into the row walk: it runs once per row.
__attribute__((always_inline)) inline void GouraudTexturedLaneSpan(int16_t y, int16_t xa, const ValueLanes& a,
                                                                   int16_t xb, const ValueLanes& b,
                                                                   const uint32_t* map, const RasterTarget& target) {
  mapped::LaneSpan<2> s;
  if (!SetUpSpan(y, xa, a, xb, b, target, s)) return;
  if (s.range.count <= ShortSpan) {
    FillShortSpan(y, s, map, target);
    return;
  }
  if (!mapped::SkipHiddenStart(y, s, Depth, target)) return;
  FillLongSpan(y, s.range, s.start.v[0], s.start.v[1], s.slope.v[0], s.slope.v[1], map, target);
}

}  // namespace

void DrawGouraudTexturedSpan(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                             const uint32_t* textureMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  GouraudTexturedLaneSpan(y, longEnd.x, Lanes(longEnd), shortEnd.x, Lanes(shortEnd), textureMap, target);
}

void DrawGouraudTexturedSpanScalar(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                                   const uint32_t* textureMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  GouraudTexturedSpanScalar(y, longEnd, shortEnd, textureMap, target);
}

void DrawGouraudTexturedTriangle(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                 const RasterTarget& target) {
  WalkTriangle<GouraudTexturedLaneSpan>(corners, textureMap, target);
}

}  // namespace kalvor
