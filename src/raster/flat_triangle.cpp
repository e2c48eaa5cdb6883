/*
 * Fills a one-colour, depth-tested triangle, and draws single rows of it either grouped or one
 * pixel at a time. The triangle walk steps x and one 16.16 depth down the edges and hands each
 * row's two ends to the policy, which runs the same span template as the standalone row functions.
 */
#include "raster/flat_triangle.h"

#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {
namespace {

using tri::Fill;

template <Fill fill>
void FlatSpan(int16_t y, int16_t xLeft, int32_t zLeft, int16_t xRight, int32_t zRight, uint32_t colour,
              const RasterTarget& target) {
  if (!tri::OrderSpan(y, xLeft, zLeft, xRight, zRight, target.size)) return;
  const tri::SpanRange r = tri::ClipSpan(xLeft, xRight, target.size);
  // The slope needs the unclipped width. Ends at columns -3 and 5 with depths 0 and 800 give dz
  // 100 and, after the clip, z 300 at column 0.
  const int32_t dz = tri::PixelSlope(zRight, zLeft, r.width);
  const int32_t z = tri::ClipAdvance(zLeft, dz, r.skipped);
  const uint32_t pixel = tri::OpaqueAlpha(colour);
  uint32_t* frame = target.frame + tri::CellIndex(y, r.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, r.first, target.size);
  auto single = [&](int32_t i) { tri::PlotIfNearer(frame + i, depth + i, tri::PixelValue(z, dz, i), pixel); };
  simd::VecS32 lanes = simd::Ramp(z, dz);
  const simd::VecS32 step = simd::SplatS32(WrapMul(dz, 4));
  const simd::VecS32 colours = simd::SplatS32(static_cast<int32_t>(pixel));
  // The lanes are running state, so groups must come in ascending order with the tail last: it
  // reads the lanes where the last group left them.
  auto group = [&](int32_t i) {
    simd::StoreNearerGroup(frame + i, depth + i, lanes, [&] { return colours; });
    lanes = lanes + step;
  };
  auto tail = [&](int32_t i, int32_t n) {
    simd::StoreNearerGroup(frame + i, depth + i, lanes, simd::FirstLanes(n), [&] { return colours; });
  };
  tri::FillSpan<fill>(r.first, r.count, target.size, group, tail, single);
}

// Depth in 16.16: a corner enters as z x 65536, slopes use the scale 65536.
struct FlatPolicy : tri::TruncatedXSlope, tri::LinearIntAttrs<1> {
  using Corner = DepthCorner;
  static Attr AttrStart(const Corner& c) { return {{WrapMul(c.depth, Fixed16One)}}; }
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    // Scaling before dividing keeps the fraction: a depth difference of 3 over 2 rows gives 98304,
    // which is 1.5.
    return {{tri::TruncatedSlope(Diff16(b.depth, a.depth), Fixed16One, dy)}};
  }
  [[gnu::flatten]] void Span(int16_t y, int16_t xLong, const Attr& zLong, int16_t xShort, const Attr& zShort) const {
    FlatSpan<Fill::Grouped>(y, xLong, zLong.v[0], xShort, zShort.v[0], colour, target);
  }
  uint32_t colour;
  RasterTarget target;
};

}  // namespace

void DrawFlatSpan(int16_t y, int16_t xLong, int32_t zLong, int16_t xShort, int32_t zShort, uint32_t colour,
                  const RasterTarget& target) {
  // The span itself never tests the row, and here no triangle walk has limited it to the band.
  if (!tri::RowDraws(y, target.size)) return;
  FlatSpan<Fill::Grouped>(y, xLong, zLong, xShort, zShort, colour, target);
}

void DrawFlatSpanScalar(int16_t y, int16_t xLong, int32_t zLong, int16_t xShort, int32_t zShort, uint32_t colour,
                        const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  FlatSpan<Fill::Scalar>(y, xLong, zLong, xShort, zShort, colour, target);
}

void DrawFlatTriangle(const DepthCorner (&corners)[3], uint32_t colour, const RasterTarget& target) {
  // The two empty braces initialise the policy's base classes.
  const FlatPolicy policy{{}, {}, colour, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

}  // namespace kalvor
