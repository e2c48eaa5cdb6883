// Thin wrappers for the four-pixel groups of the span routines. Four 32-bit lanes; lane k is pixel k of the
// group. Integer lanes wrap like WrapAdd. Loads and stores are unaligned (a span starts anywhere).
// Two forms of every wrapper, chosen at build time (common/simd_backend.h): the SSE2 form (x86's SSE2, the
// WebAssembly and NEON translations of it, with their own forms where a translation differs or is slow) and
// the scalar form in plain C++. Both give x86's SSE2 results bit for bit; below them, the pieces built on the
// wrappers alone. Include this from core translation units, never from the AVX one.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/fixed_point.h"
#include "common/simd_backend.h"

namespace kalvor {
namespace simd {

#if KALVOR_SIMD_VECTOR
// ---- The SSE2 form -------------------------------------------------------------------------------------

struct VecS32 {
  __m128i v;
};
struct VecF32 {
  __m128 v;
};
// Two double lanes.
struct VecF64 {
  __m128d v;
};
// All ones in the lanes that pass a test.
struct Mask4 {
  __m128i v;
};
// Eight 16-bit lanes (see the sixteen-bit lanes below).
struct Vec16 {
  __m128i v;
};

inline VecS32 SplatS32(int32_t a) { return {_mm_set1_epi32(a)}; }
inline VecS32 LoadS32(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
inline void StoreS32(void* p, VecS32 a) { _mm_storeu_si128(static_cast<__m128i*>(p), a.v); }
inline VecS32 operator+(VecS32 a, VecS32 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline VecS32 operator-(VecS32 a, VecS32 b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline VecS32 operator&(VecS32 a, VecS32 b) { return {_mm_and_si128(a.v, b.v)}; }
inline VecS32 ShiftLeft(VecS32 a, int n) { return {_mm_slli_epi32(a.v, n)}; }
inline VecS32 ShiftRightLogical(VecS32 a, int n) { return {_mm_srli_epi32(a.v, n)}; }
inline VecS32 ShiftRightArithmetic(VecS32 a, int n) { return {_mm_srai_epi32(a.v, n)}; }
inline int32_t LowLane(VecS32 a) { return _mm_cvtsi128_si32(a.v); }
inline VecS32 InLowLane(int32_t a) { return {_mm_cvtsi32_si128(a)}; }

// Two 32 x 32 -> 64-bit products (even and odd lanes) whose low halves are interleaved back. WebAssembly and
// NEON have the four-lane low product itself (SSE2's products would become widening multiplies and shuffles).
inline VecS32 MulLanes(VecS32 a, int32_t f) {
#if defined(KALVOR_SIMD_WASM)
  return {wasm_i32x4_mul(a.v, wasm_i32x4_splat(f))};
#elif defined(KALVOR_SIMD_NEON)
  return {simde__m128i_from_neon_i32(vmulq_n_s32(simde__m128i_to_neon_i32(a.v), f))};
#else
  const __m128i factor = _mm_set1_epi32(f);
  const __m128i even = _mm_mul_epu32(a.v, factor);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), factor);
  return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08))};
#endif
}

// One 32 x 32 -> 64-bit product of lane 0, broadcast.
inline VecS32 SplatLowProduct(VecS32 a, int32_t f) {
  return {_mm_shuffle_epi32(_mm_mul_epu32(a.v, _mm_cvtsi32_si128(f)), 0x00)};
}

// 0, s, 2s, 3s built from the broadcast step by lane shifts and adds.
inline VecS32 Ramp(int32_t start, int32_t step) {
  const __m128i s = _mm_set1_epi32(step);
  const __m128i one = _mm_slli_si128(s, 4);                         // 0, s, s, s
  const __m128i two = _mm_add_epi32(one, _mm_slli_si128(one, 4));  // 0, s, 2s, 2s
  return {_mm_add_epi32(_mm_set1_epi32(start), _mm_add_epi32(two, _mm_slli_si128(s, 12)))};
}

inline VecS32 SetS32(int32_t a0, int32_t a1, int32_t a2, int32_t a3) { return {_mm_setr_epi32(a0, a1, a2, a3)}; }
inline void StoreS32(int32_t (&out)[4], VecS32 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a.v); }

inline VecF64 LoadF64(const double (&in)[2]) { return {_mm_loadu_pd(in)}; }

// The WebAssembly forms: its saturating conversions clamp positive overflow and NaN differently from SSE2
// (whose emulation there goes one lane at a time through the C library), so those lanes are set apart. The
// NEON forms do the same with NEON's saturating conversions.
inline VecS32 TruncDoublesToS32(VecF64 a) {
#if defined(KALVOR_SIMD_WASM)
  const v128_t fits = wasm_f64x2_lt(a.v, wasm_f64x2_splat(2147483648.0));  // false for NaN
  const v128_t keep = wasm_i32x4_shuffle(fits, wasm_i32x4_splat(-1), 0, 2, 4, 4);  // lanes 2 and 3 stay 0
  return {wasm_v128_bitselect(wasm_i32x4_trunc_sat_f64x2_zero(a.v), wasm_i32x4_splat(INT32_MIN), keep)};
#elif defined(KALVOR_SIMD_NEON)
  const float64x2_t d = simde__m128d_to_neon_f64(a.v);
  const uint64x2_t fits = vandq_u64(vcgtq_f64(d, vdupq_n_f64(-2147483649.0)), vcltq_f64(d, vdupq_n_f64(2147483648.0)));
  const int32x2_t whole = vbsl_s32(vmovn_u64(fits), vmovn_s64(vcvtq_s64_f64(d)), vdup_n_s32(INT32_MIN));
  return {simde__m128i_from_neon_i32(vcombine_s32(whole, vdup_n_s32(0)))};
#else
  return {_mm_cvttpd_epi32(a.v)};
#endif
}

inline VecS32 RoundToS32(VecF32 a) {
#if defined(KALVOR_SIMD_WASM)
  const v128_t fits = wasm_f32x4_lt(a.v, wasm_f32x4_splat(2147483648.0f));  // false for NaN
  return {wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(a.v)), wasm_i32x4_splat(INT32_MIN),
                              fits)};
#elif defined(KALVOR_SIMD_NEON)
  const float32x4_t f = simde__m128_to_neon_f32(a.v);
  const uint32x4_t fits = vandq_u32(vcgeq_f32(f, vdupq_n_f32(-2147483648.0f)), vcltq_f32(f, vdupq_n_f32(2147483648.0f)));
  return {simde__m128i_from_neon_i32(vbslq_s32(fits, vcvtnq_s32_f32(f), vdupq_n_s32(INT32_MIN)))};
#else
  return {_mm_cvtps_epi32(a.v)};
#endif
}
inline int32_t RoundToS32(float a) {
#if defined(KALVOR_SIMD_WASM)
  return RoundToInt32(static_cast<double>(a));  // the float exactly, rounded once; no checked conversion
#elif defined(KALVOR_SIMD_NEON)
  return a >= -2147483648.0f && a < 2147483648.0f ? vcvtns_s32_f32(a) : INT32_MIN;  // false for NaN
#else
  return _mm_cvtss_si32(_mm_set_ss(a));
#endif
}

// Two two-lane double divisions; DivTruncLowLanes only the first.
// In WebAssembly each truncated quotient, whole and at most 2^31 in magnitude (a 16-bit divisor that is not 0),
// is read from its sum with 1.5 x 2^52 (RangeTestedToInt32), where 2^31 wraps to INT_MIN as SSE2's out-of-range
// result: a rounding and an addition per two lanes instead of the range tests of the saturating conversion.
#if defined(KALVOR_SIMD_WASM)
inline v128_t ShiftedQuotients(v128_t num, int16_t den) {
  const v128_t q = wasm_f64x2_div(wasm_f64x2_convert_low_i32x4(num), wasm_f64x2_splat(den));
  return wasm_f64x2_add(wasm_f64x2_trunc(q), wasm_f64x2_splat(6755399441055744.0));
}
inline VecS32 DivTruncLanes(VecS32 num, int16_t den) {
  const v128_t low = ShiftedQuotients(num.v, den);
  const v128_t high = ShiftedQuotients(wasm_i64x2_shuffle(num.v, num.v, 1, 1), den);
  return {wasm_i32x4_shuffle(low, high, 0, 2, 4, 6)};
}
inline VecS32 DivTruncLowLanes(VecS32 num, int16_t den) {
  return {wasm_i32x4_shuffle(ShiftedQuotients(num.v, den), wasm_i32x4_splat(0), 0, 2, 4, 4)};
}
#else
inline VecS32 DivTruncLanes(VecS32 num, int16_t den) {
  const __m128d d = _mm_set1_pd(den);
  const VecS32 low = TruncDoublesToS32({_mm_div_pd(_mm_cvtepi32_pd(num.v), d)});
  const VecS32 high = TruncDoublesToS32({_mm_div_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(num.v, num.v)), d)});
  return {_mm_unpacklo_epi64(low.v, high.v)};
}
inline VecS32 DivTruncLowLanes(VecS32 num, int16_t den) {
  return TruncDoublesToS32({_mm_div_pd(_mm_cvtepi32_pd(num.v), _mm_set1_pd(den))});
}
#endif

inline VecS32 GatherS32(const uint32_t* const (&at)[4]) {
  auto one = [](const uint32_t* p) { return _mm_cvtsi32_si128(static_cast<int32_t>(*p)); };
  const __m128i low = _mm_unpacklo_epi32(one(at[0]), one(at[1]));
  return {_mm_unpacklo_epi64(low, _mm_unpacklo_epi32(one(at[2]), one(at[3])))};
}

// The rows start, start + slope, ... are summed and then transposed.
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
inline VecF32 ToF32(VecS32 a) { return {_mm_cvtepi32_ps(a.v)}; }
inline VecF32 LaneIndices() { return {_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)}; }
inline float Lane(VecF32 a, int k) {
  alignas(16) float f[4];
  _mm_store_ps(f, a.v);
  return f[k];
}
inline VecS32 BitsOf(VecF32 a) { return {_mm_castps_si128(a.v)}; }

inline Mask4 LessThan(VecS32 a, VecS32 b) { return {_mm_cmplt_epi32(a.v, b.v)}; }
inline Mask4 LessThan(VecF32 a, VecF32 b) { return {_mm_castps_si128(_mm_cmplt_ps(a.v, b.v))}; }
inline int LaneBits(Mask4 m) { return _mm_movemask_ps(_mm_castsi128_ps(m.v)); }
// WebAssembly tests a mask as a whole in one instruction each; a lane bit pattern compared twice would become
// a jump table there. Elsewhere None and All read the one lane bit pattern, which the compiler forms once.
#if defined(KALVOR_SIMD_WASM)
inline bool Any(Mask4 m) { return wasm_v128_any_true(m.v); }
inline bool None(Mask4 m) { return !wasm_v128_any_true(m.v); }
inline bool All(Mask4 m) { return wasm_i32x4_all_true(m.v); }
#else
inline bool Any(Mask4 m) { return _mm_movemask_epi8(m.v) != 0; }
inline bool None(Mask4 m) { return LaneBits(m) == 0; }
inline bool All(Mask4 m) { return LaneBits(m) == 0xF; }
#endif
inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline Mask4 FirstLanes(int32_t n) { return {_mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n))}; }
inline VecS32 Select(Mask4 m, VecS32 a, VecS32 b) {
  return {_mm_or_si128(_mm_and_si128(m.v, a.v), _mm_andnot_si128(m.v, b.v))};
}

inline VecS32 PackClampedChannels(VecS32 blue8, VecS32 green8, VecS32 red8) {
  const __m128i b = _mm_srai_epi32(blue8.v, 8), g = _mm_srai_epi32(green8.v, 8), r = _mm_srai_epi32(red8.v, 8);
  // bytes: b0..b3 g0..g3 r0..r3 a a a a
  const __m128i planes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, _mm_set1_epi32(0xFF)));
  const __m128i bg = _mm_unpacklo_epi8(planes, _mm_srli_si128(planes, 4));    // b0 g0 b1 g1 ...
  const __m128i hi = _mm_srli_si128(planes, 8);
  const __m128i ra = _mm_unpacklo_epi8(hi, _mm_srli_si128(hi, 4));            // r0 a0 r1 a1 ...
  return {_mm_unpacklo_epi16(bg, ra)};
}

inline Vec16 SetS16(int16_t a0, int16_t a1, int16_t a2, int16_t a3, int16_t a4, int16_t a5, int16_t a6,
                    int16_t a7) {
  return {_mm_setr_epi16(a0, a1, a2, a3, a4, a5, a6, a7)};
}
inline Vec16 operator|(Vec16 a, Vec16 b) { return {_mm_or_si128(a.v, b.v)}; }
inline Vec16 operator+(Vec16 a, Vec16 b) { return {_mm_add_epi16(a.v, b.v)}; }
inline Vec16 WidenLowBytes(VecS32 a) { return {_mm_unpacklo_epi8(a.v, _mm_setzero_si128())}; }
inline Vec16 WidenHighBytes(VecS32 a) { return {_mm_unpackhi_epi8(a.v, _mm_setzero_si128())}; }
inline Vec16 MultiplyLow16(Vec16 a, Vec16 b) { return {_mm_mullo_epi16(a.v, b.v)}; }
inline Vec16 ShiftRightLogical(Vec16 a, int n) { return {_mm_srli_epi16(a.v, n)}; }
inline Vec16 Clamp16(Vec16 a, Vec16 low, Vec16 high) { return {_mm_max_epi16(_mm_min_epi16(a.v, high.v), low.v)}; }
inline Vec16 PackToS16(VecS32 a, VecS32 b) { return {_mm_packs_epi32(a.v, b.v)}; }
inline VecS32 PackToBytes(Vec16 low, Vec16 high) { return {_mm_packus_epi16(low.v, high.v)}; }
inline Vec16 SplatS16(int16_t a) { return {_mm_set1_epi16(a)}; }
inline Vec16 operator-(Vec16 a, Vec16 b) { return {_mm_sub_epi16(a.v, b.v)}; }
inline Vec16 operator&(Vec16 a, Vec16 b) { return {_mm_and_si128(a.v, b.v)}; }
inline Vec16 InterleaveHalves(Vec16 a) { return {_mm_unpacklo_epi16(a.v, _mm_srli_si128(a.v, 8))}; }
inline VecS32 MultiplyAddPairs(Vec16 a, Vec16 b) { return {_mm_madd_epi16(a.v, b.v)}; }
inline VecS32 BitsOf(Vec16 a) { return {a.v}; }
inline Vec16 WordsOf(VecS32 a) { return {a.v}; }

#else
// ---- The scalar form -----------------------------------------------------------------------------------
//
// Each lane on its own, with the wrapping helpers of fixed_point.h. Bytes and 16-bit lanes are numbered as
// x86 numbers them in memory: byte j of a 32-bit lane vector is bits 8 (j mod 4) .. of lane j / 4, whatever
// the processor's byte order.

struct VecS32 {
  int32_t v[4];
};
struct VecF32 {
  float v[4];
};
struct VecF64 {
  double v[2];
};
struct Mask4 {
  int32_t v[4];  // -1 or 0
};
struct Vec16 {
  int16_t v[8];
};

namespace scalar {
inline int32_t MaskOf(bool pass) { return pass ? -1 : 0; }
// SSE2's shifts by a count of 32 or more give 0 (logical) or the sign in every bit (arithmetic).
inline int32_t ShiftLeft(int32_t a, int n) { return n > 31 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
inline int32_t ShiftRightLogical(int32_t a, int n) { return n > 31 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) >> n); }
inline int32_t ShiftRightArithmetic(int32_t a, int n) { return Sar(a, n > 31 ? 31 : n); }
// cvttpd2dq on one lane: truncation toward zero; NaN and results outside 32 bits give INT32_MIN.
inline int32_t TruncToS32(double a) {
  return a > -2147483649.0 && a < 2147483648.0 ? static_cast<int32_t>(a) : INT32_MIN;
}
inline int16_t SaturateS16(int32_t a) { return static_cast<int16_t>(a < INT16_MIN ? INT16_MIN : a > INT16_MAX ? INT16_MAX : a); }
inline uint32_t SaturateU8(int32_t a) { return static_cast<uint32_t>(a < 0 ? 0 : a > 255 ? 255 : a); }
inline uint32_t ByteOf(const VecS32& a, int j) { return static_cast<uint32_t>(a.v[j / 4]) >> (8 * (j % 4)) & 0xFFu; }
}  // namespace scalar

inline VecS32 SplatS32(int32_t a) { return {{a, a, a, a}}; }
inline VecS32 LoadS32(const void* p) {
  VecS32 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline void StoreS32(void* p, VecS32 a) { std::memcpy(p, a.v, sizeof a.v); }
inline VecS32 operator+(VecS32 a, VecS32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] = WrapAdd(a.v[k], b.v[k]);
  return a;
}
inline VecS32 operator-(VecS32 a, VecS32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] = WrapSub(a.v[k], b.v[k]);
  return a;
}
inline VecS32 operator&(VecS32 a, VecS32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] &= b.v[k];
  return a;
}
inline VecS32 ShiftLeft(VecS32 a, int n) {
  for (int32_t& lane : a.v) lane = scalar::ShiftLeft(lane, n);
  return a;
}
inline VecS32 ShiftRightLogical(VecS32 a, int n) {
  for (int32_t& lane : a.v) lane = scalar::ShiftRightLogical(lane, n);
  return a;
}
inline VecS32 ShiftRightArithmetic(VecS32 a, int n) {
  for (int32_t& lane : a.v) lane = scalar::ShiftRightArithmetic(lane, n);
  return a;
}
inline int32_t LowLane(VecS32 a) { return a.v[0]; }
inline VecS32 InLowLane(int32_t a) { return {{a, 0, 0, 0}}; }
inline VecS32 MulLanes(VecS32 a, int32_t f) {
  for (int32_t& lane : a.v) lane = WrapMul(lane, f);
  return a;
}
inline VecS32 SplatLowProduct(VecS32 a, int32_t f) { return SplatS32(WrapMul(a.v[0], f)); }
inline VecS32 Ramp(int32_t start, int32_t step) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) r.v[k] = WrapAdd(start, WrapMul(k, step));
  return r;
}
inline VecS32 SetS32(int32_t a0, int32_t a1, int32_t a2, int32_t a3) { return {{a0, a1, a2, a3}}; }
inline void StoreS32(int32_t (&out)[4], VecS32 a) { std::memcpy(out, a.v, sizeof a.v); }

inline VecF64 LoadF64(const double (&in)[2]) { return {{in[0], in[1]}}; }
inline VecS32 TruncDoublesToS32(VecF64 a) { return {{scalar::TruncToS32(a.v[0]), scalar::TruncToS32(a.v[1]), 0, 0}}; }
// cvtps2dq: nearest, ties to even; NaN and out of range give INT32_MIN. A float is exact as a double, and so
// is its rounding there.
inline int32_t RoundToS32(float a) { return RoundToInt32(static_cast<double>(a)); }
inline VecS32 RoundToS32(VecF32 a) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) r.v[k] = RoundToS32(a.v[k]);
  return r;
}
// The same steps as the SSE2 form: a double division (a zero divisor gives an infinity or NaN, not a fault)
// truncated as cvttpd2dq truncates.
inline VecS32 DivTruncLanes(VecS32 num, int16_t den) {
  for (int32_t& lane : num.v) lane = scalar::TruncToS32(static_cast<double>(lane) / static_cast<double>(den));
  return num;
}
inline VecS32 DivTruncLowLanes(VecS32 num, int16_t den) {
  const VecS32 all = DivTruncLanes(num, den);
  return {{all.v[0], all.v[1], 0, 0}};
}
inline VecS32 GatherS32(const uint32_t* const (&at)[4]) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) r.v[k] = static_cast<int32_t>(*at[k]);
  return r;
}
inline void RampsOf(VecS32 start, VecS32 slope, VecS32 (&lanes)[4], VecS32 (&steps)[4]) {
  for (int k = 0; k < 4; ++k) {
    lanes[k] = Ramp(start.v[k], slope.v[k]);
    steps[k] = SplatS32(WrapMul(4, slope.v[k]));
  }
}

inline VecF32 SplatF32(float a) { return {{a, a, a, a}}; }
inline VecF32 LoadF32(const void* p) {
  VecF32 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline void StoreF32(void* p, VecF32 a) { std::memcpy(p, a.v, sizeof a.v); }
inline VecF32 operator+(VecF32 a, VecF32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] = a.v[k] + b.v[k];
  return a;
}
inline VecF32 operator*(VecF32 a, VecF32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] = a.v[k] * b.v[k];
  return a;
}
inline VecF32 operator/(VecF32 a, VecF32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] = a.v[k] / b.v[k];
  return a;
}
inline VecF32 ToF32(VecS32 a) {
  VecF32 r;
  for (int k = 0; k < 4; ++k) r.v[k] = static_cast<float>(a.v[k]);
  return r;
}
inline VecF32 LaneIndices() { return {{0.0f, 1.0f, 2.0f, 3.0f}}; }
inline float Lane(VecF32 a, int k) { return a.v[k]; }
inline VecS32 BitsOf(VecF32 a) {
  VecS32 r;
  std::memcpy(r.v, a.v, sizeof r.v);
  return r;
}

inline Mask4 LessThan(VecS32 a, VecS32 b) {
  Mask4 m;
  for (int k = 0; k < 4; ++k) m.v[k] = scalar::MaskOf(a.v[k] < b.v[k]);
  return m;
}
inline Mask4 LessThan(VecF32 a, VecF32 b) {
  Mask4 m;
  for (int k = 0; k < 4; ++k) m.v[k] = scalar::MaskOf(a.v[k] < b.v[k]);
  return m;
}
inline int LaneBits(Mask4 m) {
  int bits = 0;
  for (int k = 0; k < 4; ++k) bits |= (m.v[k] < 0 ? 1 : 0) << k;
  return bits;
}
inline bool Any(Mask4 m) { return (m.v[0] | m.v[1] | m.v[2] | m.v[3]) != 0; }
inline bool None(Mask4 m) { return !Any(m); }
inline bool All(Mask4 m) { return (m.v[0] & m.v[1] & m.v[2] & m.v[3]) != 0; }
inline Mask4 operator&(Mask4 a, Mask4 b) {
  for (int k = 0; k < 4; ++k) a.v[k] &= b.v[k];
  return a;
}
inline Mask4 FirstLanes(int32_t n) {
  Mask4 m;
  for (int k = 0; k < 4; ++k) m.v[k] = scalar::MaskOf(k < n);
  return m;
}
inline VecS32 Select(Mask4 m, VecS32 a, VecS32 b) {
  for (int k = 0; k < 4; ++k) a.v[k] = (m.v[k] & a.v[k]) | (~m.v[k] & b.v[k]);
  return a;
}

inline VecS32 PackClampedChannels(VecS32 blue8, VecS32 green8, VecS32 red8) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) {
    const uint32_t b = scalar::SaturateU8(Sar(blue8.v[k], 8)), g = scalar::SaturateU8(Sar(green8.v[k], 8));
    const uint32_t red = scalar::SaturateU8(Sar(red8.v[k], 8));
    r.v[k] = static_cast<int32_t>(b | g << 8 | red << 16 | 0xFF000000u);
  }
  return r;
}

inline Vec16 SetS16(int16_t a0, int16_t a1, int16_t a2, int16_t a3, int16_t a4, int16_t a5, int16_t a6,
                    int16_t a7) {
  return {{a0, a1, a2, a3, a4, a5, a6, a7}};
}
inline Vec16 operator|(Vec16 a, Vec16 b) {
  for (int k = 0; k < 8; ++k) a.v[k] = static_cast<int16_t>(a.v[k] | b.v[k]);
  return a;
}
inline Vec16 operator+(Vec16 a, Vec16 b) {
  for (int k = 0; k < 8; ++k) {
    a.v[k] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a.v[k]) + static_cast<uint16_t>(b.v[k])));
  }
  return a;
}
inline Vec16 WidenLowBytes(VecS32 a) {
  Vec16 r;
  for (int k = 0; k < 8; ++k) r.v[k] = static_cast<int16_t>(scalar::ByteOf(a, k));
  return r;
}
inline Vec16 WidenHighBytes(VecS32 a) {
  Vec16 r;
  for (int k = 0; k < 8; ++k) r.v[k] = static_cast<int16_t>(scalar::ByteOf(a, 8 + k));
  return r;
}
inline Vec16 MultiplyLow16(Vec16 a, Vec16 b) {
  for (int k = 0; k < 8; ++k) {
    a.v[k] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint16_t>(a.v[k])) *
                                                        static_cast<uint16_t>(b.v[k])));
  }
  return a;
}
inline Vec16 ShiftRightLogical(Vec16 a, int n) {
  for (int16_t& lane : a.v) lane = static_cast<int16_t>(n > 15 ? 0 : static_cast<uint16_t>(lane) >> n);
  return a;
}
inline Vec16 Clamp16(Vec16 a, Vec16 low, Vec16 high) {
  for (int k = 0; k < 8; ++k) {
    const int16_t below = a.v[k] < high.v[k] ? a.v[k] : high.v[k];
    a.v[k] = below > low.v[k] ? below : low.v[k];
  }
  return a;
}
inline Vec16 PackToS16(VecS32 a, VecS32 b) {
  Vec16 r;
  for (int k = 0; k < 4; ++k) {
    r.v[k] = scalar::SaturateS16(a.v[k]);
    r.v[4 + k] = scalar::SaturateS16(b.v[k]);
  }
  return r;
}
inline VecS32 PackToBytes(Vec16 low, Vec16 high) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) {
    const Vec16& half = k < 2 ? low : high;
    const int at = 4 * (k % 2);
    r.v[k] = static_cast<int32_t>(scalar::SaturateU8(half.v[at]) | scalar::SaturateU8(half.v[at + 1]) << 8 |
                                  scalar::SaturateU8(half.v[at + 2]) << 16 | scalar::SaturateU8(half.v[at + 3]) << 24);
  }
  return r;
}

inline Vec16 SplatS16(int16_t a) { return {{a, a, a, a, a, a, a, a}}; }
inline Vec16 operator-(Vec16 a, Vec16 b) {
  for (int k = 0; k < 8; ++k) a.v[k] = static_cast<int16_t>(static_cast<uint16_t>(a.v[k]) - static_cast<uint16_t>(b.v[k]));
  return a;
}
inline Vec16 operator&(Vec16 a, Vec16 b) {
  for (int k = 0; k < 8; ++k) a.v[k] = static_cast<int16_t>(a.v[k] & b.v[k]);
  return a;
}
inline Vec16 InterleaveHalves(Vec16 a) {
  Vec16 r;
  for (int k = 0; k < 4; ++k) {
    r.v[2 * k] = a.v[k];
    r.v[2 * k + 1] = a.v[4 + k];
  }
  return r;
}
inline VecS32 MultiplyAddPairs(Vec16 a, Vec16 b) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) r.v[k] = WrapAdd(a.v[2 * k] * b.v[2 * k], a.v[2 * k + 1] * b.v[2 * k + 1]);
  return r;
}
inline VecS32 BitsOf(Vec16 a) {
  VecS32 r;
  for (int k = 0; k < 4; ++k) {
    const uint32_t low = static_cast<uint16_t>(a.v[2 * k]), high = static_cast<uint16_t>(a.v[2 * k + 1]);
    r.v[k] = static_cast<int32_t>(low | high << 16);
  }
  return r;
}
inline Vec16 WordsOf(VecS32 a) {
  Vec16 r;
  for (int k = 0; k < 4; ++k) {
    r.v[2 * k] = static_cast<int16_t>(static_cast<uint32_t>(a.v[k]) & 0xFFFFu);
    r.v[2 * k + 1] = static_cast<int16_t>(static_cast<uint32_t>(a.v[k]) >> 16);
  }
  return r;
}

#endif

// ---- What every wrapper does, and the pieces built on them ---------------------------------------------
//
// SplatS32, LoadS32, StoreS32, +, -, &: the obvious, wrapping. ShiftLeft and ShiftRightLogical let zeros in;
// ShiftRightArithmetic (Sar) the sign. LowLane is lane 0; InLowLane puts a scalar in lane 0 (the others 0).
// MulLanes: the low 32 bits of each lane times f, as WrapMul; SplatLowProduct: lane 0's product in every
// lane. Ramp: start + k x step in lane k, wrapping.
//
// Conversions, with x86's SSE2 results on every form: NaN and values out of range give 0x80000000 (the
// integer indefinite), rounding is to nearest with ties to even.
// - TruncDoublesToS32 (cvttpd2dq): both double lanes truncated into lanes 0 and 1; lanes 2 and 3 are 0.
// - RoundToS32 (cvtps2dq, cvtss2si): every float lane, or one float, to the nearest integer, ties to even.
// - DivTruncLanes: DivTrunc16 in every lane, four quotients by one 16-bit divisor (not 0) through double
//   divisions, exact for the reason given there; DivTruncLowLanes: lanes 0 and 1, lanes 2 and 3 give 0.
// - ToF32: each integer lane as the nearest float (exact up to 2^24).
//
// GatherS32: four 32-bit values from memory, each read on its own into a lane: lane k is at[k][0].
// RampsOf: group lanes of four values at once: value k starts at start[k] and steps by slope[k] per pixel.
// lanes[k] gets Ramp(start[k], slope[k]), steps[k] four slopes, wrapping.
// LaneIndices: 0, 1, 2, 3, lane k's offset in slopes from the group's first pixel. BitsOf: a float lane's bits.
// LessThan: signed 32-bit, or float ordered (NaN fails, -0 equals +0), all ones where a < b. LaneBits: bit k
// set where lane k passed; Any, None, All: some, no, every lane passed. FirstLanes(n): lanes 0 .. n-1, the pixels
// of a group inside the span. Select: lane k of `a` where lane k of the mask passed, else lane k of `b`.
// PackClampedChannels: four pixels from channel lanes holding 24.8 values: each byte is the integer part
// limited to 0..255 (the saturating packs clamp), alpha 0xFF.
//
// Sixteen-bit lanes: eight in one vector, for the byte products of the colour rules: the bytes of four pixels
// widened, multiplied and packed back. WidenLowBytes / WidenHighBytes: bytes 0 .. 7 (the first two pixels)
// or 8 .. 15, zero-extended. +: wrapping 16-bit sums. MultiplyLow16: the low 16 bits of each product.
// ShiftRightLogical: zeros enter. Clamp16: signed, each lane limited to low .. high (min first, then max).
// PackToS16: the eight 32-bit lanes of a then b, each saturated to a signed 16-bit lane. PackToBytes: the
// sixteen signed 16-bit lanes of low then high, each saturated to an unsigned byte: four pixels. SplatS16,
// -, &: the obvious, wrapping in 16 bits. InterleaveHalves: lanes 0, 4, 1, 5, 2, 6, 3, 7 of a, so that 32-bit
// lane k holds lane k in its low half and lane 4 + k in its high half. MultiplyAddPairs: 32-bit lane k is
// a2k x b2k + a2k+1 x b2k+1, signed, wrapping. BitsOf: the 32-bit lanes of the same bits (16-bit lane 2k is
// the low half of lane k); WordsOf the other way: 16-bit lanes 2k and 2k + 1 are the low and high halves of
// 32-bit lane k.

// Stores the lanes of `a` that pass `m` and keeps the others: the group is read and written back whole,
// with the failing lanes holding what was read.
inline void StoreWhere(Mask4 m, void* p, VecS32 a) { StoreS32(p, Select(m, a, LoadS32(p))); }
inline void StoreWhere(Mask4 m, void* p, VecF32 a) { StoreWhere(m, p, BitsOf(a)); }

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
  if (None(pass)) return;
  if (All(pass)) {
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

}  // namespace simd
}  // namespace kalvor
