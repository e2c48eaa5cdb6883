#include "raster/avx/mapped_spans_avx2.h"

#if defined(KALVOR_SIMD_WASM)
#include "raster/avx/wide_lanes_wasm.h"
#else
#ifndef __AVX2__
#error "this translation unit must be built with -mavx2"
#endif
#include <immintrin.h>
#endif


#include "raster/detail/bump_rules.h"
#include "raster/detail/gouraud_textured_rules.h"
#include "raster/detail/mapped_rules.h"
#include "raster/detail/triangle_rules.h"

// The set-up of a span (ordering, clipping, the pixel slopes) and the edge walk are the four-lane core's own
// code, instantiated here with span routines and tags of internal linkage so that their AVX-encoded
// instances stay in this unit; only the fill of the span's pixels is eight lanes wide. tests/raster's
// isolation test checks that this library defines nothing but its own functions.

namespace kalvor {
namespace avx2 {
namespace {

#if defined(KALVOR_SIMD_WASM)
using Vec = Lanes8;
#else
using Vec = __m256i;
#endif

// The tag of this unit's instances of the shared span fills.
struct Avx2Unit {};

// Spans of fewer pixels are drawn one pixel at a time: in the WebAssembly modules a group's set-up costs more
// than one to three pixels (instruction counts of modes 4, 7 and 8); natively one masked group costs less, and
// every span is drawn in groups.
#if defined(KALVOR_SIMD_WASM)
constexpr int32_t WideShortSpan = 4;
#else
constexpr int32_t WideShortSpan = 0;
#endif

inline Vec Splat(int32_t a) { return _mm256_set1_epi32(a); }
inline Vec Zero() { return _mm256_setzero_si256(); }
// The lanes of `a` where `m` is all ones, else those of `b`.
inline Vec Select(Vec m, Vec a, Vec b) { return _mm256_or_si256(_mm256_and_si256(m, a), _mm256_andnot_si256(m, b)); }
inline int LaneBits(Vec m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }

// mapped::TexelIndex of eight pixels.
inline Vec TexelIndices(Vec u, Vec v) {
  const Vec index = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(v, 8), 9), _mm256_srli_epi32(u, 8));
  return _mm256_and_si256(index, Splat(static_cast<int32_t>(mapped::MapIndexMask)));
}

// The 32-bit lanes of eight values, each formed on its own: value(k) for lane k, inserted one after another
// into each half. (Loads into lanes cost fewer cycles here than vpgatherdd on the processors measured, though
// more instructions.)
template <class ValueFn>
__attribute__((always_inline)) inline Vec LanesOf(ValueFn value) {
  auto half = [&](int k) __attribute__((always_inline)) {
    __m128i h = _mm_cvtsi32_si128(value(k));
    h = _mm_insert_epi32(h, value(k + 1), 1);
    h = _mm_insert_epi32(h, value(k + 2), 2);
    return _mm_insert_epi32(h, value(k + 3), 3);
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(half(0)), half(4), 1);
}

// Texels of `map` at the reduced indices. Read as unsigned, each index widens to an address by the 32-bit move
// that takes it out of the vector, with no sign extension of its own.
inline Vec TexelsAt(const uint32_t* map, Vec index) {
  alignas(32) uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<Vec*>(at), index);
  return LanesOf([&](int k) { return static_cast<int32_t>(map[at[k]]); });
}

// bump::BumpedLightPositions of eight pixels: `inside` all ones where the light column (t >> 8) + h and row
// (s >> 8) + w both lie below 512, unsigned; `index` the element there, reduced to the map. As in the four-lane
// rule, the columns and rows are formed in the 16-bit halves of each lane (t >> 8 and s >> 8 saturated to
// 32767), where the slope-table words of the BumpMap elements i hold h and w.
struct LightPositions {
  Vec inside;
  Vec index;
};

inline LightPositions BumpedLightPositions(Vec i, Vec s, Vec t, const uint32_t* bumpSlopes) {
  const Vec packed = _mm256_packs_epi32(_mm256_srli_epi32(t, 8), _mm256_srli_epi32(s, 8));  // per 128-bit half
  const Vec light = _mm256_unpacklo_epi16(packed, _mm256_srli_si256(packed, 8));  // lane k: column k | row k << 16
  const Vec pairs = _mm256_add_epi16(light, TexelsAt(bumpSlopes, i));
  const Vec inside = _mm256_cmpeq_epi32(_mm256_and_si256(pairs, Splat(static_cast<int32_t>(0xFE00FE00u))), Zero());
  const Vec index = _mm256_madd_epi16(pairs, Splat(mapped::MapSide << 16 | 1));  // row x 512 + column
  return {inside, _mm256_and_si256(index, Splat(static_cast<int32_t>(mapped::MapIndexMask)))};
}

// ModulateColour lane by lane: byte k of each lane is (ak x bk) >> 8, the high half of (ak x 256) x bk, which
// takes one multiply and no shift (ak x 256 x bk stays below 2^32).
// WebAssembly has no high product of 16-bit lanes (its form is two widening products and a shuffle): there the
// low product (below 2^16) is shifted right by 8.
inline Vec ModulateColours(Vec a, Vec b) {
  const Vec zero = Zero();
#if defined(KALVOR_SIMD_WASM)
  auto products = [](Vec x, Vec y) { return _mm256_srli_epi16(_mm256_mullo_epi16(x, y), 8); };
  const Vec low = products(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
  const Vec high = products(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
#else
  const Vec low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, a), _mm256_unpacklo_epi8(b, zero));
  const Vec high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, a), _mm256_unpackhi_epi8(b, zero));
#endif
  return _mm256_packus_epi16(low, high);  // every byte 0 .. 254: the pack never saturates
}

// Writes the pixels of a set-up span in groups of eight: lane j of value[k] holds value k of pixel j of the
// group, every value stepped by eight slopes a group. The last one to eight pixels are one group whose lanes
// past the span end fail the test when its eight cells lie in the row; else they are single pixels.
// colours(value) gives the colours of a group with a passing pixel (only then is it called). `used` values
// (value k in lane k % 4 of set-up vector k / 4), the depth value `depthValue`.
template <int used, int depthValue, class GroupColoursFn>
__attribute__((always_inline)) inline void FillSpan8(int16_t y, const mapped::LaneSpan<2>& s,
                                                     const RasterTarget& target, GroupColoursFn colours) {
  alignas(16) int32_t start[8], slope[8];
  for (int m = 0; m < 2; ++m) {
    _mm_store_si128(reinterpret_cast<__m128i*>(start + 4 * m), s.start.v[m].v);
    _mm_store_si128(reinterpret_cast<__m128i*>(slope + 4 * m), s.slope.v[m].v);
  }
  const Vec offsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  Vec value[used], step[used];
  for (int k = 0; k < used; ++k) {
    const Vec perPixel = Splat(slope[k]);
    value[k] = _mm256_add_epi32(Splat(start[k]), _mm256_mullo_epi32(perPixel, offsets));  // wrapping
    step[k] = _mm256_slli_epi32(perPixel, 3);
  }
  uint32_t* frame = target.frame + tri::CellIndex(y, s.range.first, target.size);
  int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  auto frameAt = [frame](int32_t i) { return reinterpret_cast<Vec*>(frame + i); };
  auto depthAt = [depth](int32_t i) { return reinterpret_cast<Vec*>(depth + i); };
  // The passing lanes of `pass` (a group's eight cells in the row) take their colours and depths.
  auto store = [&](int32_t i, Vec pass, Vec stored) __attribute__((always_inline)) {
    const Vec z = value[depthValue];
    const Vec c = colours(value);
    if (LaneBits(pass) == 0xFF) {
      _mm256_storeu_si256(frameAt(i), c);
      _mm256_storeu_si256(depthAt(i), z);
      return;
    }
    _mm256_storeu_si256(frameAt(i), Select(pass, c, _mm256_loadu_si256(frameAt(i))));
    _mm256_storeu_si256(depthAt(i), Select(pass, z, stored));
  };
  auto group = [&](int32_t i) __attribute__((always_inline)) {
    const Vec stored = _mm256_loadu_si256(depthAt(i));
    const Vec pass = _mm256_cmpgt_epi32(stored, value[depthValue]);
    if (!_mm256_testz_si256(pass, pass)) store(i, pass, stored);
    for (int k = 0; k < used; ++k) value[k] = _mm256_add_epi32(value[k], step[k]);
  };
  auto fits = [&](int32_t i, int32_t) __attribute__((always_inline)) {
    return tri::GroupFits(s.range.first + i, target.size, 8);
  };
  auto tail = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
    const Vec stored = _mm256_loadu_si256(depthAt(i));
    const Vec live = _mm256_cmpgt_epi32(Splat(n), offsets);
    const Vec pass = _mm256_and_si256(_mm256_cmpgt_epi32(stored, value[depthValue]), live);
    if (!_mm256_testz_si256(pass, pass)) store(i, pass, stored);
  };
  // The last pixels of the row's right end: the group's colours once, stored pixel by pixel.
  auto singles = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
    alignas(32) int32_t z[8];
    _mm256_store_si256(reinterpret_cast<Vec*>(z), value[depthValue]);
    int passing = 0;
    for (int j = 0; j < n; ++j) passing |= (z[j] < depth[i + j] ? 1 : 0) << j;
    if (passing == 0) return;
    alignas(32) uint32_t c[8];
    _mm256_store_si256(reinterpret_cast<Vec*>(c), colours(value));
    for (int j = 0; j < n; ++j) {
      if ((passing >> j & 1) == 0) continue;
      depth[i + j] = z[j];
      frame[i + j] = c[j];
    }
  };
  span::FillGroupedSpan<8, false, Avx2Unit>(s.range.count, group, fits, tail, singles);
}

// Moves the start of a set-up span past its groups of eight that draw nothing, testing their depths alone
// (mapped::SkipHiddenStart's rule for groups of eight): the span then starts at its first group with a
// passing pixel, pixel i0, its values start + i0 x slope (wrapping). The groups are FillSpan8's; false when no
// pixel passes (the last one to eight pixels tested as one masked group where their cells lie in the row).
template <int depthValue>
__attribute__((always_inline)) inline bool SkipHiddenStart8(int16_t y, mapped::LaneSpan<2>& s,
                                                            const RasterTarget& target) {
  const int32_t* depth = target.depth + tri::CellIndex(y, s.range.first, target.size);
  alignas(16) int32_t start[4], slope[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(start), s.start.v[depthValue / 4].v);
  _mm_store_si128(reinterpret_cast<__m128i*>(slope), s.slope.v[depthValue / 4].v);
  const Vec offsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const Vec perPixel = Splat(slope[depthValue % 4]);
  Vec z = _mm256_add_epi32(Splat(start[depthValue % 4]), _mm256_mullo_epi32(perPixel, offsets));
  const Vec zStep = _mm256_slli_epi32(perPixel, 3);
  auto passing = [&](int32_t i) {
    return _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const Vec*>(depth + i)), z);
  };
  const int32_t count = s.range.count;
  int32_t i0 = 0;
  for (; count - i0 > 8; i0 += 8) {
    const Vec pass = passing(i0);
    if (!_mm256_testz_si256(pass, pass)) break;
    z = _mm256_add_epi32(z, zStep);
  }
  if (count - i0 <= 8 && tri::GroupFits(s.range.first + i0, target.size, 8)) {
    const Vec pass = _mm256_and_si256(passing(i0), _mm256_cmpgt_epi32(Splat(count - i0), offsets));
    if (_mm256_testz_si256(pass, pass)) return false;
  }
  if (i0 != 0) {
    s.range.first += i0;
    s.range.count -= i0;
    for (int m = 0; m < 2; ++m) {
      s.start.v[m].v = _mm_add_epi32(s.start.v[m].v, _mm_mullo_epi32(s.slope.v[m].v, _mm_set1_epi32(i0)));
    }
  }
  return true;
}

// Draws a set-up span with pixels(setup), one pixel at a time, when it is below WideShortSpan; false when it is
// left to the groups.
template <class PixelsFn>
__attribute__((always_inline)) inline bool DrawnPixelByPixel(const mapped::LaneSpan<2>& s, PixelsFn pixels) {
  if constexpr (WideShortSpan > 0) {
    if (s.range.count < WideShortSpan) {
      pixels(mapped::ToSpanSetup(s));
      return true;
    }
  }
  return false;
}

// A span of modes 4 and 7 (the pair layout: u, v, s, t and depth) in groups of eight from its first group with a
// pixel in front, a short one too (one masked group costs less here than its pixels one by one), except those
// below WideShortSpan: fill gives the colours of a group from its lanes, pixels(setup) draws a span pixel by
// pixel.
template <class Fill, class PixelsFn>
__attribute__((always_inline)) inline void PairLaneSpan8(int16_t y, int16_t xa, const bump::PairLanes& a, int16_t xb,
                                                         const bump::PairLanes& b, const RasterTarget& target,
                                                         Fill fill, PixelsFn pixels) {
  using namespace bump;
  mapped::LaneSpan<2> s;
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, RoundedLaneSlopes<true>{})) return;
  if (DrawnPixelByPixel(s, pixels)) return;
  if (!SkipHiddenStart8<Depth>(y, s, target)) return;
  FillSpan8<PairValueCount, Depth>(y, s, target, fill);
}

// ---- Mode 4 --------------------------------------------------------------------------------------------

__attribute__((always_inline)) inline void BumpLaneSpan8(int16_t y, int16_t xa, const bump::PairLanes& a, int16_t xb,
                                                         const bump::PairLanes& b, const uint32_t* bumpSlopes,
                                                         const uint32_t* lightMap, const RasterTarget& target) {
  using namespace bump;
  PairLaneSpan8(
      y, xa, a, xb, b, target,
      [bumpSlopes, lightMap](const Vec(&lane)[PairValueCount]) __attribute__((always_inline)) {
        const LightPositions at = BumpedLightPositions(TexelIndices(lane[U], lane[V]), lane[S], lane[T], bumpSlopes);
        return _mm256_and_si256(at.inside, TexelsAt(lightMap, at.index));
      },
      [&](const auto& setup) { FillBumpPixels<Avx2Unit>(y, setup, bumpSlopes, lightMap, target); });
}

// ---- Mode 6 --------------------------------------------------------------------------------------------

// Eight shaded texels: each channel's integer part limited to 0 .. 255 (as the four-lane form's saturating
// packs limit it) is its factor, the alpha factor 0xFF; each byte of the texel times its factor plus one in
// the alpha byte, >> 8, which keeps the texel's alpha.
inline Vec ShadeTexels(Vec texels, Vec blue, Vec green, Vec red) {
  auto factor = [](Vec channel) {
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(channel, 8), Zero()), Splat(ChannelMax));
  };
  const Vec factors = _mm256_or_si256(
      _mm256_or_si256(factor(blue), _mm256_slli_epi32(factor(green), 8)),
      _mm256_or_si256(_mm256_slli_epi32(factor(red), 16), Splat(static_cast<int32_t>(0xFF000000u))));
  const Vec zero = Zero();
  const Vec alphaOne = _mm256_set1_epi64x(int64_t{1} << 48);  // word 3 of each pixel: its alpha
  auto shade = [&](Vec texel16, Vec factor16) {
    return _mm256_srli_epi16(_mm256_mullo_epi16(texel16, _mm256_add_epi16(factor16, alphaOne)), 8);
  };
  return _mm256_packus_epi16(shade(_mm256_unpacklo_epi8(texels, zero), _mm256_unpacklo_epi8(factors, zero)),
                             shade(_mm256_unpackhi_epi8(texels, zero), _mm256_unpackhi_epi8(factors, zero)));
}

// Every span in groups of eight from its first group with a pixel in front (a short span too: one masked
// group costs less here than its pixels one by one): the texel at
// (u, v), read in every lane of a group with a passing pixel (it wraps over the map), times the pixel's
// channels.
__attribute__((always_inline)) inline void GouraudTexturedLaneSpan8(int16_t y, int16_t xa,
                                                                    const gouraud_textured::ValueLanes& a, int16_t xb,
                                                                    const gouraud_textured::ValueLanes& b,
                                                                    const uint32_t* map, const RasterTarget& target) {
  using namespace gouraud_textured;
  mapped::LaneSpan<2> s;
  if (!SetUpSpan(y, xa, a, xb, b, target, s)) return;
  if (!SkipHiddenStart8<Depth>(y, s, target)) return;
  FillSpan8<LaneCount, Depth>(y, s, target, [map](const Vec(&lane)[LaneCount]) __attribute__((always_inline)) {
    return ShadeTexels(TexelsAt(map, TexelIndices(lane[U], lane[V])), lane[BlueLane], lane[GreenLane], lane[RedLane]);
  });
}

// ---- Mode 7 --------------------------------------------------------------------------------------------

// The texture at (u, v) times the light map at (s, t), both read in every lane of a group with a passing pixel
// (they wrap over their maps).
__attribute__((always_inline)) inline void DoubleTextureLaneSpan8(int16_t y, int16_t xa, const bump::PairLanes& a,
                                                                  int16_t xb, const bump::PairLanes& b,
                                                                  const uint32_t* textureMap,
                                                                  const uint32_t* lightMap,
                                                                  const RasterTarget& target) {
  using namespace bump;
  PairLaneSpan8(
      y, xa, a, xb, b, target,
      [textureMap, lightMap](const Vec(&lane)[PairValueCount]) __attribute__((always_inline)) {
        return ModulateColours(TexelsAt(lightMap, TexelIndices(lane[S], lane[T])),
                               TexelsAt(textureMap, TexelIndices(lane[U], lane[V])));
      },
      [&](const auto& setup) { FillDoubleTexturePixels<Avx2Unit>(y, setup, textureMap, lightMap, target); });
}

// ---- Mode 8 --------------------------------------------------------------------------------------------

// Every span in groups of eight, as in mode 4 (those below WideShortSpan pixel by pixel).
template <bool shared>
__attribute__((always_inline)) inline void BumpTextureLaneSpan8(int16_t y, int16_t xa,
                                                                const bump_texture::ValueLanes& a, int16_t xb,
                                                                const bump_texture::ValueLanes& b,
                                                                const uint32_t* bumpSlopes, const uint32_t* lightMap,
                                                                const uint32_t* textureMap,
                                                                const RasterTarget& target) {
  using namespace bump_texture;
  mapped::LaneSpan<2> s;
  if (!mapped::SetUpLaneSpan(y, xa, a, xb, b, target.size, s, bump::RoundedLaneSlopes<false>{})) return;
  if (DrawnPixelByPixel(s, [&](const auto& setup) {
        FillPixels<Avx2Unit, shared>(y, setup, bumpSlopes, lightMap, textureMap, target);
      })) {
    return;
  }
  if (!SkipHiddenStart8<shared ? SharedDepth : int{Depth}>(y, s, target)) return;
  constexpr int used = shared ? SharedValueCount : int{ValueCount};
  // A pixel off the light map is black (its light texel 0 makes the product 0); a group with no pixel on the
  // light map reads no texture texel.
  FillSpan8<used, shared ? SharedDepth : int{Depth}>(
      y, s, target, [bumpSlopes, lightMap, textureMap](const Vec(&lane)[used]) __attribute__((always_inline)) {
        const Vec i = TexelIndices(lane[U], lane[V]);
        const LightPositions at = BumpedLightPositions(i, lane[S], lane[T], bumpSlopes);
        if (_mm256_testz_si256(at.inside, at.inside)) return Zero();
        const Vec light = _mm256_and_si256(at.inside, TexelsAt(lightMap, at.index));
        return ModulateColours(light, TexelsAt(textureMap, shared ? i : TexelIndices(lane[P], lane[Q])));
      });
}

}  // namespace

void DrawBumpTriangle8(const TexEnvCorner (&corners)[3], const uint32_t* bumpSlopes, const uint32_t* lightMap,
                       const RasterTarget& target) {
  bump::WalkPairTriangle<uint32_t, BumpLaneSpan8>(corners, bumpSlopes, lightMap, target);
}

void DrawBumpSpan8(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint32_t* bumpSlopes,
                   const uint32_t* lightMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  BumpLaneSpan8(y, longEnd.x, bump::ToPairLanes(longEnd), shortEnd.x, bump::ToPairLanes(shortEnd), bumpSlopes,
                lightMap, target);
}

void DrawGouraudTexturedTriangle8(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                  const RasterTarget& target) {
  gouraud_textured::WalkTriangle<GouraudTexturedLaneSpan8>(corners, textureMap, target);
}

void DrawGouraudTexturedSpan8(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                              const uint32_t* textureMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  GouraudTexturedLaneSpan8(y, longEnd.x, gouraud_textured::Lanes(longEnd), shortEnd.x,
                           gouraud_textured::Lanes(shortEnd), textureMap, target);
}

void DrawDoubleTextureTriangle8(const TexEnvCorner (&corners)[3], const uint32_t* textureMap, const uint32_t* lightMap,
                                const RasterTarget& target) {
  bump::WalkPairTriangle<uint32_t, DoubleTextureLaneSpan8>(corners, textureMap, lightMap, target);
}

void DrawDoubleTextureSpan8(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                            const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target) {
  if (!tri::RowDraws(y, target.size)) return;
  DoubleTextureLaneSpan8(y, longEnd.x, bump::ToPairLanes(longEnd), shortEnd.x, bump::ToPairLanes(shortEnd),
                         textureMap, lightMap, target);
}

void DrawBumpTextureTriangle8(const BumpTextureCorner (&corners)[3], const uint32_t* bumpSlopes,
                              const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target) {
  bump_texture::WalkTriangle<BumpTextureLaneSpan8<true>, BumpTextureLaneSpan8<false>>(corners, bumpSlopes, lightMap,
                                                                                      textureMap, target);
}

void DrawBumpTextureSpan8(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                          const uint32_t* bumpSlopes, const uint32_t* lightMap, const uint32_t* textureMap,
                          const RasterTarget& target) {
  bump_texture::DrawSpan<BumpTextureLaneSpan8<true>, BumpTextureLaneSpan8<false>>(y, longEnd, shortEnd, bumpSlopes,
                                                                                  lightMap, textureMap, target);
}

}  // namespace avx2
}  // namespace kalvor
