// Rules of the triangles that mix two or three maps (bump, double-texture, bump-texture), on top of
// mapped_rules.h.
//
// Slopes: the map coordinates (and in the bump-texture triangle every value, x and depth included) step by
// single-precision quotients rounded to nearest, ties to even, where the other mapped triangles truncate
// integer quotients.
//  - Row slope of a map coordinate: nearest(delta x k), k = 255 x (1 / dy), all in single precision. The
//    scale is 255 while the start values are component x 256, so a coordinate stepped down a whole edge
//    covers 255/256 of its difference.
//  - Row slope of the bump-texture triangle: nearest(delta / (dy / 255)), a division rather than the product
//    above (the two differ in the last bit now and then, which decides some ties).
//  - Pixel slope: nearest((right - left) / width) from the unclipped ends.
// Deltas of map coordinates read both components as unsigned 16-bit values; x and depth deltas are 16-bit
// differences widened.
// Bump look-up: the slope of the BumpMap around the pixel's (u, v) displaces the LightMap position, whose row
// comes from s and column from t (the transpose of the plain environment look-up). The neighbours wrap over
// the whole BumpMap; a displaced position outside the LightMap is black. The grouped forms read the slopes
// from the BumpMap's slope table (raster/bump_slopes.h), the one-pixel-at-a-time references from the heights.
// Colour product: byte k of ModulateColour(a, b) is (ak x bk) >> 8 for blue, green, red and alpha alike.
#pragma once

#include <cstdint>

#include "common/fixed_point.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/simd.h"
#include "raster/detail/span_forms.h"
#include "raster/detail/triangle_rules.h"

namespace kalvor {

// The four byte products of one 16-bit lane set: every product of two bytes fits in 16 unsigned bits.
namespace bump_detail {
// Products of the low eight bytes (widen = simd::WidenLowBytes) or the high eight, as 16-bit words.
template <simd::Vec16 (*widen)(simd::VecS32)>
inline simd::Vec16 WordProducts(simd::VecS32 a, simd::VecS32 b) {
  return simd::ShiftRightLogical(simd::MultiplyLow16(widen(a), widen(b)), 8);
}
}  // namespace bump_detail

// Four colour products at once, lane by lane. Every byte is 0 .. 254, so the pack never saturates.
inline simd::VecS32 ModulateColours(simd::VecS32 a, simd::VecS32 b) {
  return simd::PackToBytes(bump_detail::WordProducts<simd::WidenLowBytes>(a, b),
                           bump_detail::WordProducts<simd::WidenHighBytes>(a, b));
}

// Byte k of the result is (ak x bk) >> 8, alpha included; all four bytes in one multiply.
inline uint32_t ModulateColour(uint32_t a, uint32_t b) {
  const simd::Vec16 words = bump_detail::WordProducts<simd::WidenLowBytes>(simd::InLowLane(static_cast<int32_t>(a)),
                                                                           simd::InLowLane(static_cast<int32_t>(b)));
  return static_cast<uint32_t>(simd::LowLane(simd::PackToBytes(words, words)));
}

namespace bump {

// Nearest integer of a single-precision value, ties to even; NaN or out of range gives INT32_MIN. The
// conversion instruction rounds in the default mode, as lrint does, and its "integer indefinite" is INT32_MIN,
// so it gives exactly RoundToInt32(f) without the library call.
inline int32_t Nearest(float f) { return simd::RoundToS32(f); }

// The same for four lanes at once.
inline simd::VecS32 Nearest4(simd::VecF32 f) { return simd::RoundToS32(f); }

// Rounded quotients of four 32-bit integers by one divisor, one division: lane k is
// Nearest(float(numerator lane k) / divisor), each quotient correctly rounded as the scalar division is.
inline simd::VecS32 RoundedQuotientLanes(simd::VecS32 numerator, float divisor) {
  return Nearest4(simd::ToF32(numerator) / simd::SplatF32(divisor));
}

// Rounded products of four 32-bit integers by one factor: lane k is Nearest(float(value lane k) x factor).
inline simd::VecS32 RoundedProductLanes(simd::VecS32 value, float factor) {
  return Nearest4(simd::ToF32(value) * simd::SplatF32(factor));
}

// The same quotients of up to N integers, four lanes per division.
template <int N>
void RoundedQuotients(const int32_t (&numerator)[N], float divisor, int32_t (&quotient)[N]) {
  int32_t q[(N + 3) / 4 * 4];
  const mapped::Lanes<(N + 3) / 4> num = mapped::ToLanes(numerator);
  for (int m = 0; m < (N + 3) / 4; ++m) {
    simd::StoreS32(q + 4 * m, RoundedQuotientLanes(num.v[m], divisor));
  }
  for (int k = 0; k < N; ++k) quotient[k] = q[k];
}

// The same products of up to four integers in one multiply.
template <int N>
void RoundedProducts(const int32_t (&value)[N], float factor, int32_t (&product)[N]) {
  static_assert(N <= 4, "one four-wide multiply");
  int32_t p[4];
  simd::StoreS32(p, RoundedProductLanes(mapped::ToLanes(value).v[0], factor));
  for (int k = 0; k < N; ++k) product[k] = p[k];
}

// The scale of the map coordinates' row slopes (where the other triangles use Fixed8One).
constexpr float MapRowScale = 255.0f;

// Difference of two map-coordinate components, both read as unsigned 16-bit values.
inline int32_t CoordDelta(uint16_t a, uint16_t b) { return static_cast<int32_t>(b) - static_cast<int32_t>(a); }

// k = 255 x r, r = 1 / dy, each rounded to single precision (dy != 0). The exactly rounded reciprocal stands
// for the fast estimate the slopes were designed around.
inline float RowScale255(int16_t dy) {
  const float r = 1.0f / static_cast<float>(dy);
  return MapRowScale * r;
}

// Row slope of a map coordinate in modes 4 and 7: nearest(delta x k).
inline int32_t ScaledRowSlope(int32_t delta, float k) {
  const float step = static_cast<float>(delta) * k;
  return Nearest(step);
}

// g = dy / 255 in single precision, the divisor of the bump-texture triangle's row slopes (dy != 0).
inline float RowStepDivisor(int16_t dy) { return static_cast<float>(dy) / MapRowScale; }

// Row slope of every value of the bump-texture triangle: nearest(delta / g), g = dy / 255 (dy != 0).
inline int32_t DividedRowSlope(int32_t delta, int16_t dy) {
  const float step = static_cast<float>(delta) / RowStepDivisor(dy);
  return Nearest(step);
}

// Pixel slope from the unclipped ends: nearest((right - left) / width), single precision (width != 0).
inline int32_t RoundedPixelSlope(int32_t atRight, int32_t atLeft, int32_t width) {
  const float step = static_cast<float>(WrapSub(atRight, atLeft)) / static_cast<float>(width);
  return Nearest(step);
}

// Pixel slopes of a span for mapped::SetUpSpan: rounded, except value `truncated` (the depth of modes 4 and
// 7), which keeps the truncating integer quotient. -1 rounds every value. operator() gives one slope, All()
// every slope of a span with four-wide divisions (the same quotients).
struct RoundedPixelSlopes {
  int truncated;
  int32_t operator()(int k, int32_t atRight, int32_t atLeft, int32_t width) const {
    return k == truncated ? tri::PixelSlope(atRight, atLeft, width) : RoundedPixelSlope(atRight, atLeft, width);
  }
  template <int N>
  void All(const tri::IntAttrs<N>& right, const tri::IntAttrs<N>& left, int32_t width, int32_t (&slope)[N]) const {
    int32_t delta[N];
    for (int k = 0; k < N; ++k) delta[k] = WrapSub(right.v[k], left.v[k]);
    RoundedQuotients(delta, static_cast<float>(width), slope);
    if (truncated >= 0) slope[truncated] = tri::PixelSlope(right.v[truncated], left.v[truncated], width);
  }
};

// The same quotients on values in vectors: each vector's four rounded quotients from one single-precision
// division, except, with truncatedLast, the last vector's (the depth alone in lane 0 in modes 4 and 7), which
// truncates.
template <bool truncatedLast>
struct RoundedLaneSlopes {
  template <int M>
  mapped::Lanes<M> operator()(const mapped::Lanes<M>& delta, int16_t width) const {
    mapped::Lanes<M> q;
    for (int m = 0; m < M; ++m) {
      q.v[m] = truncatedLast && m == M - 1 ? simd::DivTruncLowLanes(delta.v[m], width)
                                           : RoundedQuotientLanes(delta.v[m], static_cast<float>(width));
    }
    return q;
  }
};

// ---- Bump look-up --------------------------------------------------------------------------------------

// The LightMap element a bumped pixel reads, if its displaced position lies inside the map.
struct LightPosition {
  bool inside;
  uint32_t index;
};

// The height differences around BumpMap element i (reduced already): h = left - right, w = up - down, each
// neighbour index reduced modulo the map size, so they wrap over the whole map (column 0 borrows column 511
// of the row above, row 0 borrows row 511).
struct BumpSlope {
  int32_t h, w;
};

// The differences around the height at `at` in rows 1 .. 510, where no neighbour index wraps (the left
// neighbour of column 0 is still column 511 of the row above, one element back).
inline BumpSlope InnerSlopeAt(const uint8_t* at) {
  return {static_cast<int32_t>(at[-1]) - static_cast<int32_t>(at[1]),
          static_cast<int32_t>(at[-mapped::MapSide]) - static_cast<int32_t>(at[mapped::MapSide])};
}

// From the heights themselves (the one-pixel-at-a-time references, and the slope table's builder).
inline BumpSlope SlopeAt(uint32_t i, const uint8_t* bumpMap) {
  const uint32_t side = static_cast<uint32_t>(mapped::MapSide);
  // Rows 1 .. 510 leave the reductions out. One test for i: i - 512 below 2^18 - 1024, unsigned.
  if (i - side < mapped::MapIndexMask + 1 - 2 * side) return InnerSlopeAt(bumpMap + i);
  return {static_cast<int32_t>(bumpMap[(i - 1) & mapped::MapIndexMask]) -
              static_cast<int32_t>(bumpMap[(i + 1) & mapped::MapIndexMask]),
          static_cast<int32_t>(bumpMap[(i - side) & mapped::MapIndexMask]) -
              static_cast<int32_t>(bumpMap[(i + side) & mapped::MapIndexMask])};
}

// One word of the slope table (raster/bump_slopes.h): h in the low half, w in the high half, both signed.
inline uint32_t PackSlope(BumpSlope slope) {
  return static_cast<uint16_t>(slope.h) | static_cast<uint32_t>(static_cast<uint16_t>(slope.w)) << 16;
}

// From the slope table: the same two differences, one load.
inline BumpSlope SlopeAt(uint32_t i, const uint32_t* bumpSlopes) {
  const uint32_t word = bumpSlopes[i];
  return {static_cast<int16_t>(word), static_cast<int16_t>(word >> 16)};
}

// (u, v) selects the BumpMap element i (column u >> 8, row v >> 8, unsigned shifts), whose neighbours give h
// and w (SlopeAt, from the heights or from their slope table). The light column is (t >> 8) + h and the light
// row (s >> 8) + w, unsigned: a negative result or a negative s or t is huge and falls outside.
template <class BumpSource>
inline LightPosition BumpedLightPosition(int32_t u, int32_t v, int32_t s, int32_t t, const BumpSource* bump) {
  // Reducing i first leaves every neighbour index unchanged.
  const BumpSlope slope = SlopeAt(mapped::TexelIndex(u, v), bump);
  const uint32_t side = static_cast<uint32_t>(mapped::MapSide);
  const uint32_t column = (static_cast<uint32_t>(t) >> 8) + static_cast<uint32_t>(slope.h);
  const uint32_t row = (static_cast<uint32_t>(s) >> 8) + static_cast<uint32_t>(slope.w);
  return {(column | row) < side, row * side + column};  // both below 512 exactly when their OR is
}

// ---- The same look-up four pixels at a time ------------------------------------------------------------

// The four-lane forms draw spans of fewer pixels one pixel at a time: below this the lanes' set-up costs more
// than the groups save (instruction counts of modes 4 and 8 on small and large frames). The eight-lane forms draw
// every span in groups natively, and in the WebAssembly modules those of one to three pixels one at a time
// (WideShortSpan).
constexpr int32_t ShortSpan = 12;

// Lane k is pixel k's BumpedLightPosition: `inside` set where it lies inside the LightMap, `index` its
// element there, reduced to the map (so it may be read in every lane, its texel then dropped outside).
struct LightPositions {
  simd::Mask4 inside;
  simd::VecS32 index;
};

// i holds the four BumpMap elements (mapped::TexelIndices of u and v), whose slope-table words give h and w in
// the low and high 16-bit halves of each lane. The columns (t >> 8) + h and the rows (s >> 8) + w are formed in
// those halves, t >> 8 and s >> 8 saturated to 32767 first: a sum inside 0 .. 511 is the same there, and one
// outside stays outside (below 0 it wraps to 65281 and up, above 32767 - 255 it is at least 32512 or wraps past
// 32767), so "both below 512, unsigned" decides as in the 32-bit rule.
inline LightPositions BumpedLightPositions(simd::VecS32 i, simd::VecS32 s, simd::VecS32 t,
                                           const uint32_t* bumpSlopes) {
  using namespace simd;
  const Vec16 light = InterleaveHalves(PackToS16(ShiftRightLogical(t, 8), ShiftRightLogical(s, 8)));
  // lane k: column k in its low half, row k in its high half
  const Vec16 pairs = light + WordsOf(mapped::GatherTexels(bumpSlopes, i));
  const VecS32 high = BitsOf(pairs) & SplatS32(static_cast<int32_t>(0xFE00FE00u));  // bits 9 .. 15 of both
  const Mask4 inside = LessThan(ShiftRightLogical(high, 1), SplatS32(1));
  const VecS32 index = MultiplyAddPairs(pairs, SetS16(1, mapped::MapSide, 1, mapped::MapSide, 1, mapped::MapSide, 1,
                                                      mapped::MapSide));  // row x 512 + column
  return {inside, index & SplatS32(static_cast<int32_t>(mapped::MapIndexMask))};
}

// The LightMap texels of four bumped pixels, 0 outside the map.
inline simd::VecS32 BumpedLightTexels(const LightPositions& at, const uint32_t* lightMap) {
  return simd::Select(at.inside, mapped::GatherTexels(lightMap, at.index), simd::SplatS32(0));
}

}  // namespace bump

// The LightMap texel of a bumped pixel, unchanged, or 0 (black, alpha 0) outside the map; the bump slope from
// the heights or from their slope table.
template <class BumpSource>
inline uint32_t BumpedLightTexel(int32_t u, int32_t v, int32_t s, int32_t t, const BumpSource* bump,
                                 const uint32_t* lightMap) {
  const bump::LightPosition at = bump::BumpedLightPosition(u, v, s, t, bump);
  return at.inside ? lightMap[at.index] : 0u;
}

namespace bump {

// ---- Edge walker policy of modes 4 and 7 ---------------------------------------------------------------

// Per corner a TexCoord (u, v), an EnvCoord (s, t) and a depth. x and depth step by truncating integer
// slopes (scale 256), the four map coordinates by the rounded scale-255 row slopes.
enum PairValue { U, V, S, T, Depth, PairValueCount };

using PairLanes = mapped::Lanes<2>;  // u, v, s, t | depth

inline PairLanes ToPairLanes(const BumpSpanEnd& e) {
  return mapped::ToLanes<PairValueCount>({e.u, e.v, e.s, e.t, e.depth});
}

struct PairSlopes : mapped::LanePolicy<2> {
  using Corner = TexEnvCorner;
  static Attr AttrStart(const Corner& c) {
    return mapped::ToLanes<PairValueCount>(
        {mapped::CoordStart(mapped::FirstOf(c.tex)), mapped::CoordStart(mapped::SecondOf(c.tex)),
         mapped::CoordStart(mapped::FirstOf(c.env)), mapped::CoordStart(mapped::SecondOf(c.env)),
         mapped::DepthStart(c.depth)});
  }
  // The four map-coordinate slopes are ScaledRowSlope(delta, RowScale255(dy)) each, in one four-wide multiply.
  static AttrSlope AttrSlopeOf(const Corner& a, const Corner& b, int16_t dy) {
    using mapped::FirstOf;
    using mapped::SecondOf;
    const simd::VecS32 delta =
        simd::SetS32(CoordDelta(FirstOf(a.tex), FirstOf(b.tex)), CoordDelta(SecondOf(a.tex), SecondOf(b.tex)),
                     CoordDelta(FirstOf(a.env), FirstOf(b.env)), CoordDelta(SecondOf(a.env), SecondOf(b.env)));
    return {{RoundedProductLanes(delta, RowScale255(dy)), simd::InLowLane(mapped::DepthSlope(a.depth, b.depth, dy))}};
  }
};

// The span routine of a triangle of modes 4 and 7 on values in vectors.
template <class FirstMap>
using PairLaneSpanFn = void (*)(int16_t, int16_t, const PairLanes&, int16_t, const PairLanes&, const FirstMap*,
                                const uint32_t*, const RasterTarget&);

// The walker policy of a triangle whose span reads a first map and the LightMap: DrawSpan is its span routine,
// inlined into the row walk so that the edges stay in registers across the rows rather than pass through memory
// to a call once a row.
template <class FirstMap, PairLaneSpanFn<FirstMap> DrawSpan>
struct PairPolicy : PairSlopes {
  __attribute__((always_inline)) void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort,
                                           const Attr& aShort) const {
    DrawSpan(y, xLong, aLong, xShort, aShort, firstMap, lightMap, target);
  }
  const FirstMap* firstMap;
  const uint32_t* lightMap;
  RasterTarget target;
};

// Sorts, rejects and walks a triangle of modes 4 and 7, one span per row. There is no map-coordinate test:
// every look-up of these triangles stays inside its map by wrapping or by the light map's black border.
template <class FirstMap, PairLaneSpanFn<FirstMap> DrawSpan>
void WalkPairTriangle(const TexEnvCorner (&corners)[3], const FirstMap* firstMap, const uint32_t* lightMap,
                      const RasterTarget& target) {
  const PairPolicy<FirstMap, DrawSpan> policy{{}, firstMap, lightMap, target};
  tri::WalkTriangle(policy, corners, target.rows);
}

inline mapped::SpanEnd<PairValueCount> PairValues(const BumpSpanEnd& e) {
  return {e.x, {{e.u, e.v, e.s, e.t, e.depth}}};
}

// The pixels of a set-up span of mode 4, one at a time; black off the light map, its depth still written. The
// slopes come from `bump`: the heights (uint8_t) or their slope table (uint32_t). Unit (span::CoreUnit or a
// tag of internal linkage) keeps each lane unit's instances its own.
template <class Unit, class SpanSetup, class BumpSource>
void FillBumpPixels(int16_t y, const SpanSetup& s, const BumpSource* bump, const uint32_t* lightMap,
                    const RasterTarget& target) {
  mapped::FillPixelByPixel<PairValueCount>(y, s, Depth, target, [bump, lightMap](const auto& v) {
    return BumpedLightTexel(v[U], v[V], v[S], v[T], bump, lightMap);
  });
}

// The pixels of a set-up span of mode 7, one at a time: the texture at (u, v) times the light map at (s, t).
// Unit as in FillBumpPixels.
template <class Unit, class SpanSetup>
void FillDoubleTexturePixels(int16_t y, const SpanSetup& s, const uint32_t* textureMap, const uint32_t* lightMap,
                             const RasterTarget& target) {
  mapped::FillPixelByPixel<PairValueCount>(y, s, Depth, target, [textureMap, lightMap](const auto& v) {
    return ModulateColour(mapped::TexelAt(lightMap, v[S], v[T]), mapped::TexelAt(textureMap, v[U], v[V]));
  });
}

// Sets up a span of mode 4 on values in vectors and draws it one pixel at a time when it has fewer than
// `shortSpan` pixels. True when the caller is left to fill it in groups.
template <class Unit>
__attribute__((always_inline)) inline bool SetUpGroupedSpan(int16_t y, int16_t xa, const PairLanes& a, int16_t xb,
                                                            const PairLanes& b, int32_t shortSpan,
                                                            const uint32_t* bumpSlopes, const uint32_t* lightMap,
                                                            const RasterTarget& target, mapped::LaneSpan<2>& s) {
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, RoundedLaneSlopes<true>{})) return false;
  if (s.range.count >= shortSpan) return true;
  FillBumpPixels<Unit>(y, mapped::ToSpanSetup(s), bumpSlopes, lightMap, target);
  return false;
}

}  // namespace bump

// ---- The bump-texture triangle (mode 8) ----------------------------------------------------------------
//
// Shared by its four-lane and eight-lane forms: the values, the pixel-by-pixel fill, the edge walker policy,
// and the choice between the two value layouts.
namespace bump_texture {

enum Value { U, V, S, T, P, Q, Depth, ValueCount };

// The mode-8 dispatch passes every corner's TexCoord as its bump and its texture coordinate. Interpolated by
// the same rules from the same values, (p, q) then equals (u, v) at every pixel, so a triangle or a span whose
// ends all have p = u and q = v carries only u, v, s, t and the depth (the Shared layout: u, v, s, t | depth)
// and reads the texture at the bump element.
constexpr int SharedDepth = 4, SharedValueCount = SharedDepth + 1;

inline mapped::SpanEnd<ValueCount> Values(const BumpTextureSpanEnd& e) {
  return {e.x, {{e.u, e.v, e.s, e.t, e.p, e.q, e.depth}}};
}

using ValueLanes = mapped::Lanes<2>;  // u, v, s, t | p, q, depth, or u, v, s, t | depth

template <bool shared>
__attribute__((always_inline)) inline ValueLanes Lanes(const BumpTextureSpanEnd& e) {
  if (shared) return mapped::ToLanes<SharedValueCount>({e.u, e.v, e.s, e.t, e.depth});
  return mapped::ToLanes<ValueCount>({e.u, e.v, e.s, e.t, e.p, e.q, e.depth});
}

inline bool SharesCoordinates(const BumpTextureSpanEnd& e) { return e.p == e.u && e.q == e.v; }

// The pixels of a set-up span, one at a time. Off the light map the pixel is black and the texture is not
// read. `bump` and Unit as in bump::FillBumpPixels.
template <class Unit, bool shared, class SpanSetup, class BumpSource>
void FillPixels(int16_t y, const SpanSetup& s, const BumpSource* bump, const uint32_t* lightMap,
                const uint32_t* textureMap, const RasterTarget& target) {
  mapped::FillPixelByPixel<shared ? SharedValueCount : int{ValueCount}>(
      y, s, shared ? SharedDepth : int{Depth}, target, [bump, lightMap, textureMap](const auto& v) {
        const bump::LightPosition at = bump::BumpedLightPosition(v[U], v[V], v[S], v[T], bump);
        if (!at.inside) return 0u;
        return ModulateColour(lightMap[at.index], mapped::TexelAt(textureMap, v[shared ? U : P], v[shared ? V : Q]));
      });
}

// Sets up a span on values in vectors, every pixel slope rounded, the depth's too, and draws it one pixel at a
// time when it has fewer than `shortSpan` pixels. True when the caller is left to fill it in groups.
template <class Unit, bool shared>
__attribute__((always_inline)) inline bool SetUpGroupedSpan(int16_t y, int16_t xa, const ValueLanes& a, int16_t xb,
                                                            const ValueLanes& b, int32_t shortSpan,
                                                            const uint32_t* bumpSlopes, const uint32_t* lightMap,
                                                            const uint32_t* textureMap, const RasterTarget& target,
                                                            mapped::LaneSpan<2>& s) {
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, bump::RoundedLaneSlopes<false>{})) return false;
  if (s.range.count >= shortSpan) return true;
  FillPixels<Unit, shared>(y, mapped::ToSpanSetup(s), bumpSlopes, lightMap, textureMap, target);
  return false;
}

// The span routine of one layout on values in vectors.
using LaneSpanFn = void (*)(int16_t, int16_t, const ValueLanes&, int16_t, const ValueLanes&, const uint32_t*,
                            const uint32_t*, const uint32_t*, const RasterTarget&);

// Every row slope, the edge x and the depth included, is the rounded quotient by dy / 255. The edges step
// 255/256 of their true slope; two triangles sharing an edge walk it alike, so no gap opens between them. The
// span routine is inlined into the row walk, as PairPolicy's is.
template <bool shared, LaneSpanFn DrawSpan>
struct Policy : mapped::LaneAttrs<2> {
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
  __attribute__((always_inline)) void Span(int16_t y, int16_t xLong, const Attr& aLong, int16_t xShort,
                                           const Attr& aShort) const {
    DrawSpan(y, xLong, aLong, xShort, aShort, bumpSlopes, lightMap, textureMap, target);
  }
  const uint32_t* bumpSlopes;
  const uint32_t* lightMap;
  const uint32_t* textureMap;
  RasterTarget target;
};

// A triangle whose corners all share their coordinates walks in the Shared layout (SharedSpan), any other in
// the full one (FullSpan).
template <LaneSpanFn SharedSpan, LaneSpanFn FullSpan>
void WalkTriangle(const BumpTextureCorner (&corners)[3], const uint32_t* bumpSlopes, const uint32_t* lightMap,
                  const uint32_t* textureMap, const RasterTarget& target) {
  auto shares = [](const BumpTextureCorner& c) { return c.tex == c.bump; };
  if (shares(corners[0]) && shares(corners[1]) && shares(corners[2])) {
    const Policy<true, SharedSpan> policy{{}, bumpSlopes, lightMap, textureMap, target};
    tri::WalkTriangle(policy, corners, target.rows);
  } else {
    const Policy<false, FullSpan> policy{{}, bumpSlopes, lightMap, textureMap, target};
    tri::WalkTriangle(policy, corners, target.rows);
  }
}

// One span drawn on its own, in the layout its ends allow.
template <LaneSpanFn SharedSpan, LaneSpanFn FullSpan>
void DrawSpan(int16_t y, const BumpTextureSpanEnd& longEnd, const BumpTextureSpanEnd& shortEnd,
              const uint32_t* bumpSlopes, const uint32_t* lightMap, const uint32_t* textureMap,
              const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  if (SharesCoordinates(longEnd) && SharesCoordinates(shortEnd)) {
    SharedSpan(y, longEnd.x, Lanes<true>(longEnd), shortEnd.x, Lanes<true>(shortEnd), bumpSlopes, lightMap,
               textureMap, target);
  } else {
    FullSpan(y, longEnd.x, Lanes<false>(longEnd), shortEnd.x, Lanes<false>(shortEnd), bumpSlopes, lightMap, textureMap,
             target);
  }
}

}  // namespace bump_texture
}  // namespace kalvor
