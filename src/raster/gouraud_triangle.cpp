#include "raster/gouraud_triangle.h"

#include "raster/simd.h"
#include "raster/triangle_rules.h"

namespace kalvor {
namespace {

using tri::Fill;

enum Channel { Depth, Blue, Green, Red, ValueCount };

// Channel byte of a 24.8 channel value: the integer part limited to 0..255.
uint32_t ChannelByte(int32_t value24_8) {
  const int32_t c = Sar(value24_8, 8);
  return static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
}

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

int32_t ChannelDifference(int16_t atRight, int16_t atLeft) { return WrapMul(Diff16(atRight, atLeft), 256); }

// Per-pixel slopes from the unclipped ends, one value at a time (the reference form) or all four divisions
// together.
template <Fill fill>
void SpanSlopes(const GouraudSpanEnd& left, const GouraudSpanEnd& right, const tri::SpanRange& r,
                int32_t (&slope)[ValueCount]) {
  const int16_t width = static_cast<int16_t>(r.width);
  if constexpr (fill == Fill::Scalar) {
    slope[Depth] = tri::PixelSlope(right.depth, left.depth, r.width);
    slope[Blue] = DivTrunc16(ChannelDifference(right.blue, left.blue), width);
    slope[Green] = DivTrunc16(ChannelDifference(right.green, left.green), width);
    slope[Red] = DivTrunc16(ChannelDifference(right.red, left.red), width);
  } else {
    const simd::VecS32 numerators =
        simd::SetS32(WrapSub(right.depth, left.depth), ChannelDifference(right.blue, left.blue),
                     ChannelDifference(right.green, left.green), ChannelDifference(right.red, left.red));
    simd::StoreS32(slope, simd::DivTruncLanes(numerators, width));
  }
}

template <Fill fill>
void GouraudSpan(int16_t y, GouraudSpanEnd left, GouraudSpanEnd right, const RasterTarget& target) {
  if (!tri::OrderSpanEnds(y, left, right)) return;
  const tri::SpanRange r = tri::ClipSpan(left.x, right.x);
  int32_t start[ValueCount], slope[ValueCount];
  SpanSlopes<fill>(left, right, r, slope);
  ClippedStarts(left, r, slope, start);
  uint32_t* frame = target.frame + tri::CellIndex(y, r.first);
  int32_t* depth = target.depth + tri::CellIndex(y, r.first);

  auto single = [&](int32_t i) {
    int32_t v[ValueCount];
    for (int k = 0; k < ValueCount; ++k) v[k] = tri::PixelValue(start[k], slope[k], i);
    const uint32_t pixel = 0xFF000000u | ChannelByte(v[Red]) << 16 | ChannelByte(v[Green]) << 8 | ChannelByte(v[Blue]);
    tri::PlotIfNearer(frame + i, depth + i, v[Depth], pixel);
  };
  simd::VecS32 lanes[ValueCount], steps[ValueCount];
  simd::RampsOf(simd::LoadS32(start), simd::LoadS32(slope), lanes, steps);
  auto pack = [&] { return simd::PackClampedChannels(lanes[Blue], lanes[Green], lanes[Red]); };
  auto group = [&](int32_t i) {
    simd::StoreNearerGroup(frame + i, depth + i, lanes[Depth], pack);
    for (int k = 0; k < ValueCount; ++k) lanes[k] = lanes[k] + steps[k];
  };
  auto tail = [&](int32_t i, int32_t n) {
    simd::StoreNearerGroup(frame + i, depth + i, lanes[Depth], simd::FirstLanes(n), pack);
  };
  tri::FillSpan<fill>(y, r.first, r.count, group, tail, single);
}

// Depth and the three channels, all 24.8 with the scale 256. The span gets whole channels at each end.
struct GouraudPolicy : tri::TruncatedXSlope, tri::LinearIntAttrs<ValueCount> {
  using Corner = GouraudVertex;
  static Attr AttrStart(const GouraudVertex& g) {
    return {{tri::ToFixed8(g.depth), tri::ToFixed8(g.blue), tri::ToFixed8(g.green), tri::ToFixed8(g.red)}};
  }
  static AttrSlope AttrSlopeOf(const GouraudVertex& a, const GouraudVertex& b, int16_t dy) {
    auto slope = [dy](int a16, int b16) {
      return tri::TruncatedSlope(Diff16(static_cast<int16_t>(b16), static_cast<int16_t>(a16)), 256, dy);
    };
    return {{slope(a.depth, b.depth), slope(a.blue, b.blue), slope(a.green, b.green), slope(a.red, b.red)}};
  }
  static GouraudSpanEnd End(int16_t x, const Attr& a) {
    return {x, a.v[Depth], tri::EdgeColumn(a.v[Red]), tri::EdgeColumn(a.v[Green]), tri::EdgeColumn(a.v[Blue])};
  }
  [[gnu::flatten]] void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort, const Attr& aShort) const {
    GouraudSpan<Fill::Grouped>(y, End(xLong, aLong), End(xShort, aShort), target);
  }
  RasterTarget target;
};

}  // namespace

void DrawGouraudSpan(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target) {
  GouraudSpan<Fill::Grouped>(y, longEnd, shortEnd, target);
}

void DrawGouraudSpanScalar(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target) {
  GouraudSpan<Fill::Scalar>(y, longEnd, shortEnd, target);
}

void DrawGouraudTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, const GouraudVertex& g0,
                         const GouraudVertex& g1, const GouraudVertex& g2, const RasterTarget& target) {
  const GouraudPolicy policy{{}, {}, target};
  tri::WalkTriangle(policy, p0, p1, p2, g0, g1, g2);
}

}  // namespace kalvor
