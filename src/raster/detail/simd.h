// Thin SSE2 wrappers for the four-pixel groups of the span routines. Four 32-bit lanes; lane k is pixel k of
// the group. Integer lanes wrap like WrapAdd. Loads and stores are unaligned (a span starts anywhere).
// SSE2 only: include this from core translation units, never from the AVX one.
#pragma once

#include <emmintrin.h>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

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
inline VecS32 operator-(VecS32 a, VecS32 b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline VecS32 operator&(VecS32 a, VecS32 b) { return {_mm_and_si128(a.v, b.v)}; }
inline VecS32 ShiftLeft(VecS32 a, int n) { return {_mm_slli_epi32(a.v, n)}; }
// Unsigned shift: zeros enter from the top.
inline VecS32 ShiftRightLogical(VecS32 a, int n) { return {_mm_srli_epi32(a.v, n)}; }
// Signed shift (Sar): the sign bit enters from the top.
inline VecS32 ShiftRightArithmetic(VecS32 a, int n) { return {_mm_srai_epi32(a.v, n)}; }
// Lane 0 as a scalar, and a scalar in lane 0 (the other lanes 0).
inline int32_t LowLane(VecS32 a) { return _mm_cvtsi128_si32(a.v); }
inline VecS32 InLowLane(int32_t a) { return {_mm_cvtsi32_si128(a)}; }

// The low 32 bits of each lane times f, as WrapMul: two 32 x 32 -> 64-bit products (even and odd lanes),
// whose low halves are interleaved back. WebAssembly has the four-lane low product itself (SSE2's products
// would become widening multiplies and shuffles there).
inline VecS32 MulLanes(VecS32 a, int32_t f) {
#ifdef __wasm_simd128__
  return {wasm_i32x4_mul(a.v, wasm_i32x4_splat(f))};
#else
  const __m128i factor = _mm_set1_epi32(f);
  const __m128i even = _mm_mul_epu32(a.v, factor);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), factor);
  return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08))};
#endif
}

// start + k x step in lane k, wrapping: 0, s, 2s, 3s built from the broadcast step by lane shifts and adds.
inline VecS32 Ramp(int32_t start, int32_t step) {
  const __m128i s = _mm_set1_epi32(step);
  const __m128i one = _mm_slli_si128(s, 4);                         // 0, s, s, s
  const __m128i two = _mm_add_epi32(one, _mm_slli_si128(one, 4));  // 0, s, 2s, 2s
  return {_mm_add_epi32(_mm_set1_epi32(start), _mm_add_epi32(two, _mm_slli_si128(s, 12)))};
}

inline VecS32 SetS32(int32_t a0, int32_t a1, int32_t a2, int32_t a3) { return {_mm_setr_epi32(a0, a1, a2, a3)}; }
inline void StoreS32(int32_t (&out)[4], VecS32 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a.v); }

// Conversions with SSE2's results in WebAssembly too: NaN and values out of range give 0x80000000 (the
// integer indefinite), rounding is to nearest with ties to even. The SSE2 emulation there converts one lane at
// a time through the C library; WebAssembly's saturating conversions clamp positive overflow and NaN
// differently, so those lanes are set apart.

// _mm_cvttpd_epi32: both double lanes truncated into lanes 0 and 1; lanes 2 and 3 are 0.
inline VecS32 TruncDoublesToS32(__m128d a) {
#ifdef __wasm_simd128__
  const v128_t fits = wasm_f64x2_lt(a, wasm_f64x2_splat(2147483648.0));  // false for NaN
  const v128_t keep = wasm_i32x4_shuffle(fits, wasm_i32x4_splat(-1), 0, 2, 4, 4);  // lanes 2 and 3 stay 0
  return {wasm_v128_bitselect(wasm_i32x4_trunc_sat_f64x2_zero(a), wasm_i32x4_splat(INT32_MIN), keep)};
#else
  return {_mm_cvttpd_epi32(a)};
#endif
}

// _mm_cvtps_epi32 under the default rounding: every float lane to the nearest integer, ties to even.
inline VecS32 RoundToS32(VecF32 a) {
#ifdef __wasm_simd128__
  const v128_t fits = wasm_f32x4_lt(a.v, wasm_f32x4_splat(2147483648.0f));  // false for NaN
  return {wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(a.v)), wasm_i32x4_splat(INT32_MIN),
                              fits)};
#else
  return {_mm_cvtps_epi32(a.v)};
#endif
}
// The same for one float: NaN and values out of range give INT32_MIN (the integer indefinite). The SSE2
// emulation in WebAssembly goes through the C library's lrint and a second test.
inline int32_t RoundToS32(float a) {
#ifdef __wasm_simd128__
  const float r = __builtin_nearbyintf(a);
  return r >= -2147483648.0f && r < 2147483648.0f ? static_cast<int32_t>(r) : INT32_MIN;  // false for NaN
#else
  return _mm_cvtss_si32(_mm_set_ss(a));
#endif
}

// DivTrunc16 in every lane: four quotients by one 16-bit divisor (not 0) through two two-lane double
// divisions, exact for the reason given there.
inline VecS32 DivTruncLanes(VecS32 num, int16_t den) {
  const __m128d d = _mm_set1_pd(den);
  const VecS32 low = TruncDoublesToS32(_mm_div_pd(_mm_cvtepi32_pd(num.v), d));
  const VecS32 high = TruncDoublesToS32(_mm_div_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(num.v, num.v)), d));
  return {_mm_unpacklo_epi64(low.v, high.v)};
}

// DivTrunc16 in lanes 0 and 1 (lanes 2 and 3 give 0): one two-lane double division, exact as DivTrunc16 is.
inline VecS32 DivTruncLowLanes(VecS32 num, int16_t den) {
  return TruncDoublesToS32(_mm_div_pd(_mm_cvtepi32_pd(num.v), _mm_set1_pd(den)));
}

// Four 32-bit values from memory, each read on its own into a lane: lane k is at[k][0].
inline VecS32 GatherS32(const uint32_t* const (&at)[4]) {
  auto one = [](const uint32_t* p) { return _mm_cvtsi32_si128(static_cast<int32_t>(*p)); };
  const __m128i low = _mm_unpacklo_epi32(one(at[0]), one(at[1]));
  return {_mm_unpacklo_epi64(low, _mm_unpacklo_epi32(one(at[2]), one(at[3])))};
}

// Group lanes of four values at once: value k starts at start[k] and steps by slope[k] per pixel (lane k of
// `start` and `slope`). lanes[k] gets Ramp(start[k], slope[k]), steps[k] four slopes, wrapping: the rows
// start, start + slope, ... are summed and then transposed.
inline void RampsOf(VecS32 start, VecS32 slope, VecS32 (&lanes)[4], VecS32 (&steps)[4]) {
  const __m128i p0 = start.v;
  const __m128i p1 = _mm_add_epi32(p0, slope.v);
  const __m128i p2 = _mm_add_epi32(p1, slope.v);
  const __m128i p3 = _mm_add_epi32(p2, slope.v);
  const __m128i t0 = _mm_unpacklo_epi32(p0, p1), t1 = _mm_unpacklo_epi32(p2, p3);
  const __m128i t2 = _mm_unpackhi_epi32(p0, p1), t3 = _mm_unpackhi_epi32(p2, p3);
  lanes[0] = {_mm_unpacklo_epi64(t0, t1)};
  lanes[1] = {_mm_unpackhi_epi64(t0, t1)};
  lanes[2] = {_mm_unpacklo_epi64(t2, t3)};
  lanes[3] = {_mm_unpackhi_epi64(t2, t3)};
  const __m128i two = _mm_add_epi32(slope.v, slope.v);
  const __m128i four = _mm_add_epi32(two, two);
  steps[0] = {_mm_shuffle_epi32(four, 0x00)};
  steps[1] = {_mm_shuffle_epi32(four, 0x55)};
  steps[2] = {_mm_shuffle_epi32(four, 0xAA)};
  steps[3] = {_mm_shuffle_epi32(four, 0xFF)};
}

inline VecF32 SplatF32(float a) { return {_mm_set1_ps(a)}; }
inline VecF32 LoadF32(const void* p) { return {_mm_loadu_ps(static_cast<const float*>(p))}; }
inline void StoreF32(void* p, VecF32 a) { _mm_storeu_ps(static_cast<float*>(p), a.v); }
inline VecF32 operator+(VecF32 a, VecF32 b) { return {_mm_add_ps(a.v, b.v)}; }
inline VecF32 operator*(VecF32 a, VecF32 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline VecF32 operator/(VecF32 a, VecF32 b) { return {_mm_div_ps(a.v, b.v)}; }
// Each integer lane as the nearest float (exact up to 2^24).
inline VecF32 ToF32(VecS32 a) { return {_mm_cvtepi32_ps(a.v)}; }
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
// Bit k set where lane k of the mask passed.
inline int LaneBits(Mask4 m) { return _mm_movemask_ps(_mm_castsi128_ps(m.v)); }
inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_si128(a.v, b.v)}; }
// Lanes 0 .. n-1: the pixels of a group that lie inside the span.
inline Mask4 FirstLanes(int32_t n) { return {_mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n))}; }

// Lane k of `a` where lane k of the mask passed, else lane k of `b`.
inline VecS32 Select(Mask4 m, VecS32 a, VecS32 b) {
  return {_mm_or_si128(_mm_and_si128(m.v, a.v), _mm_andnot_si128(m.v, b.v))};
}

// Stores the lanes of `a` that pass `m` and keeps the others: the group is read and written back whole,
// with the failing lanes holding what was read.
inline void StoreWhere(Mask4 m, void* p, VecS32 a) { StoreS32(p, Select(m, a, LoadS32(p))); }
inline void StoreWhere(Mask4 m, void* p, VecF32 a) { StoreWhere(m, p, VecS32{_mm_castps_si128(a.v)}); }

inline VecS32 LoadAs(VecS32, const void* p) { return LoadS32(p); }
inline VecF32 LoadAs(VecF32, const void* p) { return LoadF32(p); }
inline void StoreAs(void* p, VecS32 a) { StoreS32(p, a); }
inline void StoreAs(void* p, VecF32 a) { StoreF32(p, a); }

// Four depth tests at once (new depth strictly below the stored one). When some pixel passes, makePixels()
// gives the group's four colours and the passing pixels and depths are stored; otherwise neither buffer is
// touched and makePixels is not called.
// When all four pass, the group is stored whole: the frame cells need not be read first.
template <class Depth, class MakePixels>
void StoreNearerGroup(uint32_t* frame, int32_t* depth, Depth z, MakePixels&& makePixels) {
  const Mask4 pass = LessThan(z, LoadAs(z, depth));
  const int bits = _mm_movemask_epi8(pass.v);
  if (bits == 0) return;
  if (bits == 0xFFFF) {
    StoreS32(frame, makePixels());
    StoreAs(depth, z);
    return;
  }
  StoreWhere(pass, frame, makePixels());
  StoreWhere(pass, depth, z);
}

// The same for the lanes of `live` only: the last group of a span, whose lanes beyond the span end keep the
// cells they read (the four cells must lie inside the targets).
template <class Depth, class MakePixels>
void StoreNearerGroup(uint32_t* frame, int32_t* depth, Depth z, Mask4 live, MakePixels&& makePixels) {
  const Mask4 pass = LessThan(z, LoadAs(z, depth)) & live;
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

// ---- Sixteen-bit lanes ---------------------------------------------------------------------------------
//
// Eight 16-bit lanes in one vector, for the byte products of the colour rules: the bytes of four pixels
// widened, multiplied and packed back. Each operation says whether it reads the lanes signed or unsigned.
struct Vec16 {
  __m128i v;
};

inline Vec16 SetS16(int16_t a0, int16_t a1, int16_t a2, int16_t a3, int16_t a4, int16_t a5, int16_t a6,
                    int16_t a7) {
  return {_mm_setr_epi16(a0, a1, a2, a3, a4, a5, a6, a7)};
}
inline Vec16 operator|(Vec16 a, Vec16 b) { return {_mm_or_si128(a.v, b.v)}; }
// Bytes 0 .. 7 (the first two pixels) or 8 .. 15 (the last two), zero-extended to 16-bit lanes.
inline Vec16 WidenLowBytes(VecS32 a) { return {_mm_unpacklo_epi8(a.v, _mm_setzero_si128())}; }
inline Vec16 WidenHighBytes(VecS32 a) { return {_mm_unpackhi_epi8(a.v, _mm_setzero_si128())}; }
// The low 16 bits of each product.
inline Vec16 MultiplyLow16(Vec16 a, Vec16 b) { return {_mm_mullo_epi16(a.v, b.v)}; }
// Unsigned shift: zeros enter from the top.
inline Vec16 ShiftRightLogical(Vec16 a, int n) { return {_mm_srli_epi16(a.v, n)}; }
// Signed: each lane limited to low .. high (min first, then max).
inline Vec16 Clamp16(Vec16 a, Vec16 low, Vec16 high) { return {_mm_max_epi16(_mm_min_epi16(a.v, high.v), low.v)}; }
// The eight 32-bit lanes of a then b, each saturated to a signed 16-bit lane.
inline Vec16 PackToS16(VecS32 a, VecS32 b) { return {_mm_packs_epi32(a.v, b.v)}; }
// The sixteen signed 16-bit lanes of low then high, each saturated to an unsigned byte: four pixels.
inline VecS32 PackToBytes(Vec16 low, Vec16 high) { return {_mm_packus_epi16(low.v, high.v)}; }

}  // namespace simd
}  // namespace kalvor
