// Thin SSE2 wrappers for the four-pixel groups of the span routines. Four 32-bit lanes; lane k is pixel k of
// the group. Integer lanes wrap like WrapAdd. Loads and stores are unaligned (a span starts anywhere).
// SSE2 only: include this from core translation units, never from the AVX one.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "common/fixed_point.h"

namespace kalvor {
namespace simd {

struct VecS32 {
  __m128i v;
};
struct VecF32 {
  __m128 v;
};
// All ones in the lanes that pass a test.
struct Mask4 {
  __m128i v;
};

inline VecS32 SplatS32(int32_t a) { return {_mm_set1_epi32(a)}; }
inline VecS32 LoadS32(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
inline void StoreS32(void* p, VecS32 a) { _mm_storeu_si128(static_cast<__m128i*>(p), a.v); }
inline VecS32 operator+(VecS32 a, VecS32 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline VecS32 ShiftRightArith(VecS32 a, int n) { return {_mm_srai_epi32(a.v, n)}; }

// start + k x step in lane k, wrapping.
inline VecS32 Ramp(int32_t start, int32_t step) {
  return {_mm_setr_epi32(start, WrapAdd(start, step), WrapAdd(start, WrapMul(step, 2)), WrapAdd(start, WrapMul(step, 3)))};
}

inline VecF32 SplatF32(float a) { return {_mm_set1_ps(a)}; }
inline VecF32 LoadF32(const void* p) { return {_mm_loadu_ps(static_cast<const float*>(p))}; }
inline void StoreF32(void* p, VecF32 a) { _mm_storeu_ps(static_cast<float*>(p), a.v); }
inline VecF32 operator+(VecF32 a, VecF32 b) { return {_mm_add_ps(a.v, b.v)}; }
inline VecF32 operator*(VecF32 a, VecF32 b) { return {_mm_mul_ps(a.v, b.v)}; }
// 0, 1, 2, 3: lane k's offset in slopes from the group's first pixel.
inline VecF32 LaneIndices() { return {_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)}; }
inline float Lane(VecF32 a, int k) {
  alignas(16) float f[4];
  _mm_store_ps(f, a.v);
  return f[k];
}

// Signed 32-bit a < b per lane.
inline Mask4 LessThan(VecS32 a, VecS32 b) { return {_mm_cmplt_epi32(a.v, b.v)}; }
// Float a < b per lane (ordered: NaN fails, -0 equals +0).
inline Mask4 LessThan(VecF32 a, VecF32 b) { return {_mm_castps_si128(_mm_cmplt_ps(a.v, b.v))}; }
inline bool Any(Mask4 m) { return _mm_movemask_epi8(m.v) != 0; }

// Stores the lanes of `a` that pass `m` and keeps the others: the group is read and written back whole,
// with the failing lanes holding what was read.
inline void StoreWhere(Mask4 m, void* p, __m128i a) {
  __m128i* q = static_cast<__m128i*>(p);
  const __m128i old = _mm_loadu_si128(q);
  _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(m.v, a), _mm_andnot_si128(m.v, old)));
}
inline void StoreWhere(Mask4 m, void* p, VecS32 a) { StoreWhere(m, p, a.v); }
inline void StoreWhere(Mask4 m, void* p, VecF32 a) { StoreWhere(m, p, _mm_castps_si128(a.v)); }

inline VecS32 LoadAs(VecS32, const void* p) { return LoadS32(p); }
inline VecF32 LoadAs(VecF32, const void* p) { return LoadF32(p); }

// Four depth tests at once (new depth strictly below the stored one). When some pixel passes, makePixels()
// gives the group's four colours and the passing pixels and depths are stored; otherwise neither buffer is
// touched and makePixels is not called.
template <class Depth, class MakePixels>
void StoreNearerGroup(uint32_t* frame, int32_t* depth, Depth z, MakePixels&& makePixels) {
  const Mask4 pass = LessThan(z, LoadAs(z, depth));
  if (!Any(pass)) return;
  StoreWhere(pass, frame, makePixels());
  StoreWhere(pass, depth, z);
}

// Packs four pixels from channel lanes holding 24.8 values: each byte is the integer part limited to
// 0..255 (the saturating packs clamp), alpha 0xFF.
inline VecS32 PackClampedChannels(VecS32 blue8, VecS32 green8, VecS32 red8) {
  const __m128i b = _mm_srai_epi32(blue8.v, 8), g = _mm_srai_epi32(green8.v, 8), r = _mm_srai_epi32(red8.v, 8);
  // bytes: b0..b3 g0..g3 r0..r3 a a a a
  const __m128i planes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, _mm_set1_epi32(0xFF)));
  const __m128i bg = _mm_unpacklo_epi8(planes, _mm_srli_si128(planes, 4));    // b0 g0 b1 g1 ...
  const __m128i hi = _mm_srli_si128(planes, 8);
  const __m128i ra = _mm_unpacklo_epi8(hi, _mm_srli_si128(hi, 4));            // r0 a0 r1 a1 ...
  return {_mm_unpacklo_epi16(bg, ra)};
}

}  // namespace simd
}  // namespace kalvor
