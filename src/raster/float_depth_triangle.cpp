#include "raster/float_depth_triangle.h"

#include "raster/detail/float_depth_span_setup.h"
#include "raster/detail/grouped_span.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

// Quotients and clip products are formed in double from the float operands and rounded once to float.
float FloatQuotient(float high, float low, int32_t divisor) {
  return static_cast<float>((static_cast<double>(high) - static_cast<double>(low)) / divisor);
}

// Strict float test (-0 equals +0, NaN never passes); the cell holds the float's bits.
void PlotIfNearerFloat(uint32_t* pixel, int32_t* cell, float z, uint32_t colour) {
  if (z < BitsToFloat(static_cast<uint32_t>(*cell))) {
    *cell = static_cast<int32_t>(FloatToBits(z));
    *pixel = colour;
  }
}

// The group step: the slope doubled once per halving of the width, exact in float.
float GroupStep(float dz, int lanes) {
  float step = dz;
  for (int k = 1; k < lanes; k += k) step = step + step;
  return step;
}

// The set-up of a span on a row of the frame (the walker's rows).
__attribute__((always_inline)) inline bool SetUpSpanOnRow(int16_t y, int16_t xLong, float zLong, int16_t xShort,
                                                         float zShort, uint32_t colour, const RasterTarget& target,
                                                         FloatDepthSpanSetup& span) {
  if (!tri::OrderSpan(y, xLong, zLong, xShort, zShort, target.size)) return false;
  const tri::SpanRange r = tri::ClipSpan(xLong, xShort, target.size);
  span.dz = FloatQuotient(zShort, zLong, r.width);
  span.z = r.skipped == 0 ? zLong
                          : static_cast<float>(static_cast<double>(zLong) + static_cast<double>(span.dz) * r.skipped);
  span.frame = target.frame + tri::CellIndex(y, r.first, target.size);
  span.depth = target.depth + tri::CellIndex(y, r.first, target.size);
  span.count = r.count;
  span.cellsToEnd = target.size.width - r.first;
  span.pixel = tri::OpaqueAlpha(colour);
  return true;
}

// Four lanes: lane k starts at z + float(k x dz) and adds 4 x dz per group; the single pixels after the
// groups take lanes 0, 1, 2 of the group that would have followed.
__attribute__((always_inline)) inline void FillFourLanes(const FloatDepthSpanSetup& s) {
  simd::VecF32 lanes = simd::SplatF32(s.z) + simd::LaneIndices() * simd::SplatF32(s.dz);
  const simd::VecF32 step = simd::SplatF32(GroupStep(s.dz, 4));
  const simd::VecS32 colours = simd::SplatS32(static_cast<int32_t>(s.pixel));
  // The last one to four pixels are one masked group (its lanes are those a whole group would have).
  span::FillGroupedSpan<4>(
      s.count,
      [&](int32_t i) __attribute__((always_inline)) {
        simd::StoreNearerGroup(s.frame + i, s.depth + i, lanes, [&] { return colours; });
        lanes = lanes + step;
      },
      [&](int32_t i, int32_t) __attribute__((always_inline)) { return i + 4 <= s.cellsToEnd; },
      [&](int32_t i, int32_t n) __attribute__((always_inline)) {
        simd::StoreNearerGroup(s.frame + i, s.depth + i, lanes, simd::FirstLanes(n), [&] { return colours; });
      },
      [&](int32_t i, int32_t n) __attribute__((always_inline)) {
        for (int k = 0; k < n; ++k) PlotIfNearerFloat(s.frame + i + k, s.depth + i + k, simd::Lane(lanes, k), s.pixel);
      });
}

// Depth carried as a float; per-row steps are single-precision additions, so rows above the screen are
// skipped by repeating the additions (a product would round differently). The span fill is `fill`, or with
// InlineFill the four-lane fill inlined into the row walk, where the span's values stay in registers instead
// of going through memory to a call once a row.
template <bool InlineFill>
struct FloatDepthPolicy : tri::TruncatedXSlope {
  using Corner = FloatDepthCorner;
  using Attr = float;
  using AttrSlope = float;
  static float AttrStart(const Corner& c) { return c.depth; }
  static float AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) { return FloatQuotient(b.depth, a.depth, dy); }
  static void AttrStep(float& z, float dz) { z = z + dz; }
  static void AttrSkip(float& z, float dz, int32_t rows) {
    for (int32_t r = 0; r < rows; ++r) z = z + dz;
  }
  __attribute__((always_inline)) void Span(int16_t y, int16_t xLong, float zLong, int16_t xShort,
                                           float zShort) const {
    FloatDepthSpanSetup s;
    if (!SetUpSpanOnRow(y, xLong, zLong, xShort, zShort, colour, target, s)) return;
    if constexpr (InlineFill) {
      FillFourLanes(s);
    } else {
      fill(s);
    }
  }
  uint32_t colour;
  RasterTarget target;
  FloatDepthFillFn fill;
};

}  // namespace

bool SetUpFloatDepthSpan(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target, FloatDepthSpanSetup& span) {
  return tri::RowDraws(y, target.size) && SetUpSpanOnRow(y, xLong, zLong, xShort, zShort, colour, target, span);
}

void DrawFloatDepthSpan4(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target) {
  FloatDepthSpanSetup s;
  if (SetUpFloatDepthSpan(y, xLong, zLong, xShort, zShort, colour, target, s)) FillFloatDepthSpan4(s);
}

void FillFloatDepthSpan4(const FloatDepthSpanSetup& s) { FillFourLanes(s); }

void DrawFloatDepthSpanScalar(int lanes, int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort,
                              uint32_t colour, const RasterTarget& target) {
  FloatDepthSpanSetup s;
  if (!SetUpFloatDepthSpan(y, xLong, zLong, xShort, zShort, colour, target, s)) return;
  float lane[8];
  for (int k = 0; k < lanes; ++k) lane[k] = s.z + static_cast<float>(k) * s.dz;
  const float step = GroupStep(s.dz, lanes);
  int32_t i = 0;
  for (; s.count - i >= lanes; i += lanes) {
    for (int k = 0; k < lanes; ++k) {
      PlotIfNearerFloat(s.frame + i + k, s.depth + i + k, lane[k], s.pixel);
      lane[k] = lane[k] + step;
    }
  }
  // Eight lanes: lane 0's next value, then one slope per pixel. Four lanes: the next group's lanes.
  float z = lane[0];
  for (int k = 0; i < s.count; ++i, ++k) {
    PlotIfNearerFloat(s.frame + i, s.depth + i, lanes == 8 ? z : lane[k], s.pixel);
    z = z + s.dz;
  }
}

void DrawFloatDepthTriangle(const FloatDepthCorner (&corners)[3], uint32_t colour, const RasterTarget& target,
                            FloatDepthFillFn fill) {
  if (fill == FillFloatDepthSpan4) {
    const FloatDepthPolicy<true> policy{{}, colour, target, fill};
    tri::WalkTriangle(policy, corners, target.rows);
    return;
  }
  const FloatDepthPolicy<false> policy{{}, colour, target, fill};
  tri::WalkTriangle(policy, corners, target.rows);
}

}  // namespace kalvor
