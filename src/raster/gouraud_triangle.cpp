#include "raster/gouraud_triangle.h"

#include "raster/detail/mapped_rules.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

using tri::Fill;

enum Channel { Depth, Blue, Green, Red, ValueCount };

// A whole channel value at the left end after a clip by `skipped` pixels: the advance is shifted right by
// 8 (toward minus infinity) so the start stays whole.
int32_t ClippedChannel(int16_t channel, int32_t slope, int32_t skipped) {
  return WrapAdd(channel, Sar(WrapMul(slope, skipped), 8));
}

// The values at the first drawn pixel: the left end's, advanced past the clipped columns.
void ClippedStarts(const GouraudSpanEnd& left, const tri::SpanRange& r, const int32_t (&slope)[ValueCount],
                   int32_t (&start)[ValueCount]) {
  if (r.skipped == 0) {  // most spans: nothing to advance
    start[Depth] = left.depth;
    start[Blue] = tri::ToFixed8(left.blue);
    start[Green] = tri::ToFixed8(left.green);
    start[Red] = tri::ToFixed8(left.red);
    return;
  }
  start[Depth] = tri::ClipAdvance(left.depth, slope[Depth], r.skipped);
  start[Blue] = tri::ToFixed8(ClippedChannel(left.blue, slope[Blue], r.skipped));
  start[Green] = tri::ToFixed8(ClippedChannel(left.green, slope[Green], r.skipped));
  start[Red] = tri::ToFixed8(ClippedChannel(left.red, slope[Red], r.skipped));
}

int32_t ChannelDifference(int16_t atRight, int16_t atLeft) { return tri::ToFixed8(Diff16(atRight, atLeft)); }

// Per-pixel slopes from the unclipped ends, one division per value.
void SpanSlopes(const GouraudSpanEnd& left, const GouraudSpanEnd& right, const tri::SpanRange& r,
                int32_t (&slope)[ValueCount]) {
  const int16_t width = static_cast<int16_t>(r.width);
  slope[Depth] = tri::PixelSlope(right.depth, left.depth, r.width);
  slope[Blue] = DivTrunc16(ChannelDifference(right.blue, left.blue), width);
  slope[Green] = DivTrunc16(ChannelDifference(right.green, left.green), width);
  slope[Red] = DivTrunc16(ChannelDifference(right.red, left.red), width);
}

// One pixel at a time, every value from its own start and slope: the reference of the grouped form.
void GouraudSpanScalar(int16_t y, GouraudSpanEnd left, GouraudSpanEnd right, const RasterTarget& target) {
  if (!tri::OrderSpanEnds(y, left, right, target.size)) return;
  const tri::SpanRange r = tri::ClipSpan(left.x, right.x, target.size);
  int32_t start[ValueCount], slope[ValueCount];
  SpanSlopes(left, right, r, slope);
  ClippedStarts(left, r, slope, start);
  uint32_t* frame = target.frame + tri::CellIndex(y, r.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, r.first, target.size);
  for (int32_t i = 0; i < r.count; ++i) {
    int32_t v[ValueCount];
    for (int k = 0; k < ValueCount; ++k) v[k] = tri::PixelValue(start[k], slope[k], i);
    const uint32_t pixel = 0xFF000000u | ChannelByte(v[Red]) << 16 | ChannelByte(v[Green]) << 8 | ChannelByte(v[Blue]);
    tri::PlotIfNearer(frame + i, depth + i, v[Depth], pixel);
  }
}

// ---- Values in one vector ------------------------------------------------------------------------------
//
// Lanes depth, blue, green, red: the depth as its 24.8 value, each channel as the 24.8 value whose whole
// part (the edge column rule: shifted right by 8, low 16 bits) is the span end's channel.

// The low 16 bits of each lane sign-extended, times 256 (ToFixed8 of a 16-bit value).
inline simd::VecS32 Low16Fixed8(simd::VecS32 v) { return simd::ShiftRightArithmetic(simd::ShiftLeft(v, 16), 8); }

// The channels' whole parts as 16-bit values, times 256.
inline simd::VecS32 WholeChannels8(simd::VecS32 v) { return Low16Fixed8(simd::ShiftRightArithmetic(v, 8)); }

// Lane 0 from `depth`, lanes 1 to 3 from `channels`.
inline simd::VecS32 DepthAndChannels(simd::VecS32 depth, simd::VecS32 channels) {
  return simd::Select(simd::FirstLanes(1), depth, channels);
}

// The four pixel slopes and the values at the first drawn pixel, as SpanSlopes and ClippedStarts give them:
// numerators right - left for the depth and Diff16(right, left) x 256 for the channels (the difference of the
// shifted values taken in 16 bits), the left clip advancing the depth by slope x skipped and each whole channel
// by (slope x skipped) >> 8.
inline void LaneSlopesAndStarts(simd::VecS32 left, simd::VecS32 right, const tri::SpanRange& r, simd::VecS32& slope,
                                simd::VecS32& start) {
  using simd::ShiftLeft;
  using simd::ShiftRightArithmetic;
  const simd::VecS32 channelDiff = Low16Fixed8(ShiftRightArithmetic(right, 8) - ShiftRightArithmetic(left, 8));
  slope = simd::DivTruncLanes(DepthAndChannels(right - left, channelDiff), static_cast<int16_t>(r.width));
  if (r.skipped == 0) {  // most spans: nothing to advance
    start = DepthAndChannels(left, WholeChannels8(left));
    return;
  }
  const simd::VecS32 advance = simd::MulLanes(slope, r.skipped);
  const simd::VecS32 whole = ShiftRightArithmetic(ShiftLeft(ShiftRightArithmetic(left, 8), 16), 16);
  start = DepthAndChannels(left + advance, ShiftLeft(whole + ShiftRightArithmetic(advance, 8), 8));
}

// Four pixels per step from ends held as vectors.
void GouraudLaneSpan(int16_t y, int16_t xa, simd::VecS32 a, int16_t xb, simd::VecS32 b, const RasterTarget& target) {
  if (!tri::OrderSpan(y, xa, a, xb, b, target.size)) return;
  const tri::SpanRange r = tri::ClipSpan(xa, xb, target.size);
  simd::VecS32 slope, start;
  LaneSlopesAndStarts(a, b, r, slope, start);
  uint32_t* frame = target.frame + tri::CellIndex(y, r.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, r.first, target.size);

  simd::VecS32 lanes[ValueCount], steps[ValueCount];
  simd::RampsOf(start, slope, lanes, steps);
  auto pack = [&] { return simd::PackClampedChannels(lanes[Blue], lanes[Green], lanes[Red]); };
  auto group = [&](int32_t i) {
    simd::StoreNearerGroup(frame + i, depth + i, lanes[Depth], pack);
    for (int k = 0; k < ValueCount; ++k) lanes[k] = lanes[k] + steps[k];
  };
  auto tail = [&](int32_t i, int32_t n) {
    simd::StoreNearerGroup(frame + i, depth + i, lanes[Depth], simd::FirstLanes(n), pack);
  };
  auto single = [&](int32_t i) {  // only at the right end of the last row
    alignas(16) int32_t v[ValueCount];
    simd::StoreS32(v, start + simd::MulLanes(slope, i));
    const uint32_t pixel = 0xFF000000u | ChannelByte(v[Red]) << 16 | ChannelByte(v[Green]) << 8 | ChannelByte(v[Blue]);
    tri::PlotIfNearer(frame + i, depth + i, v[Depth], pixel);
  };
  tri::FillSpan<Fill::Grouped>(r.first, r.count, target.size, group, tail, single);
}

// A span end as the lane vector: the channels placed as whole 24.8 values.
simd::VecS32 EndLanes(const GouraudSpanEnd& e) {
  return simd::SetS32(e.depth, tri::ToFixed8(e.blue), tri::ToFixed8(e.green), tri::ToFixed8(e.red));
}

// Depth and the three channels, all 24.8 with the scale 256, one vector per edge (lanes depth, blue, green,
// red), so a row steps an edge with one addition and the walk keeps both edges in registers. The span gets
// whole channels at each end.
struct GouraudPolicy : tri::TruncatedXSlope, mapped::LaneAttrs<1> {
  using Corner = ShadeCorner;
  static Attr AttrStart(const ShadeCorner& g) {
    return {{simd::SetS32(tri::ToFixed8(g.depth), tri::ToFixed8(g.blue), tri::ToFixed8(g.green),
                          tri::ToFixed8(g.red))}};
  }
  static AttrSlope AttrSlopeOf(const ShadeCorner& a, const ShadeCorner& b, int16_t dy) {
    auto slope = [dy](int a16, int b16) {
      return tri::TruncatedSlope(Diff16(static_cast<int16_t>(b16), static_cast<int16_t>(a16)), Fixed8One, dy);
    };
    return {{simd::SetS32(slope(a.depth, b.depth), slope(a.blue, b.blue), slope(a.green, b.green),
                          slope(a.red, b.red))}};
  }
  [[gnu::flatten]] void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort, const Attr& aShort) const {
    GouraudLaneSpan(y, xLong, aLong.v[0], xShort, aShort.v[0], target);
  }
  RasterTarget target;
};

}  // namespace

void DrawGouraudSpan(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  GouraudLaneSpan(y, longEnd.x, EndLanes(longEnd), shortEnd.x, EndLanes(shortEnd), target);
}

void DrawGouraudSpanScalar(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  GouraudSpanScalar(y, longEnd, shortEnd, target);
}

void DrawGouraudTriangle(const ShadeCorner (&corners)[3], const RasterTarget& target) {
  const GouraudPolicy policy{{}, {}, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

}  // namespace kalvor
