// Lane wrappers of the map builders: two double lanes for the shade map's texel pairs, four packed texels for
// the per-byte merges, sixteen heights for the bump map's smoothing. The SSE2 form (x86, and the WebAssembly
// and NEON translations of it) and the scalar form, chosen at build time (common/simd_backend.h), give the
// same bits: every double operation is the one IEEE operation in both.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/fixed_point.h"
#include "common/simd_backend.h"

namespace kalvor {
namespace maplanes {

#if KALVOR_SIMD_VECTOR
// ---- The SSE2 form -------------------------------------------------------------------------------------

struct F64x2 {
  __m128d v;
};
struct Mask2 {
  __m128d v;
};
// Four texels (32-bit lanes).
struct Texels {
  __m128i v;
};

inline F64x2 SplatF64(double a) { return {_mm_set1_pd(a)}; }
inline F64x2 LoadAlignedF64(const double* p) { return {_mm_load_pd(p)}; }
inline F64x2 operator+(F64x2 a, F64x2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline F64x2 operator-(F64x2 a, F64x2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline F64x2 operator*(F64x2 a, F64x2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline F64x2 operator/(F64x2 a, F64x2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline F64x2 Sqrt(F64x2 a) { return {_mm_sqrt_pd(a.v)}; }
inline F64x2 Abs(F64x2 a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
inline F64x2 Negate(F64x2 a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
inline F64x2 ThroughFloat(F64x2 a) { return {_mm_cvtps_pd(_mm_cvtpd_ps(a.v))}; }

// libsimde's NEON (and portable) cmpnle and cmpnge are cmpgt and cmplt, which fail a NaN: NEON has its own form.
inline Mask2 OpenUnitInterval(F64x2 t) {
#if defined(KALVOR_SIMD_NEON)
  const float64x2_t d = simde__m128d_to_neon_f64(t.v);
  const uint64x2_t outside = vorrq_u64(vcleq_f64(d, vdupq_n_f64(0.0)), vcgeq_f64(d, vdupq_n_f64(1.0)));
  return {simde__m128d_from_neon_f64(vreinterpretq_f64_u32(vmvnq_u32(vreinterpretq_u32_u64(outside))))};
#else
  return {_mm_and_pd(_mm_cmpnle_pd(t.v, _mm_setzero_pd()), _mm_cmpnge_pd(t.v, _mm_set1_pd(1.0)))};
#endif
}
inline bool Any(Mask2 m) { return _mm_movemask_pd(m.v) != 0; }

inline Texels ChannelBytes(F64x2 v, Mask2 keep) {
  const __m128d shifter = _mm_set1_pd(6755399441055744.0);  // 1.5 x 2^52: nearest integer, ties to even
  const __m128d r = _mm_sub_pd(_mm_add_pd(v.v, shifter), shifter);
  const __m128d inRange = _mm_and_pd(_mm_cmpge_pd(r, _mm_set1_pd(-32768.0)), _mm_cmple_pd(r, _mm_set1_pd(32767.0)));
  const __m128d kept = _mm_and_pd(r, _mm_and_pd(inRange, keep.v));
#if defined(KALVOR_SIMD_WASM)
  // Every lane is now an integer in range (or 0), where WebAssembly's own truncation gives cvttpd2dq's result;
  // the compiler's form of cvttpd2dq goes one lane at a time through the C library.
  const __m128i whole = wasm_i32x4_trunc_sat_f64x2_zero(kept);
#else
  const __m128i whole = _mm_cvttpd_epi32(kept);
#endif
  return {_mm_and_si128(whole, _mm_set1_epi32(0xFF))};
}

inline Texels ZeroTexels() { return {_mm_setzero_si128()}; }
inline Texels SplatTexels(uint32_t a) { return {_mm_set1_epi32(static_cast<int32_t>(a))}; }
inline Texels LoadTexels(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void StoreTexels(uint32_t* p, Texels a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void StoreFirstTwo(uint32_t* p, Texels a) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), a.v); }
inline Texels ShiftLeft(Texels a, int n) { return {_mm_slli_epi32(a.v, n)}; }
inline Texels operator|(Texels a, Texels b) { return {_mm_or_si128(a.v, b.v)}; }
inline Texels MaxBytes(Texels a, Texels b) { return {_mm_max_epu8(a.v, b.v)}; }

inline void SumOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint16_t (&sums)[16]) {
  const __m128i zero = _mm_setzero_si128();
  auto row = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i x = row(a), y = row(b), z = row(c);
  const __m128i low =
      _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero)), _mm_unpacklo_epi8(z, zero));
  const __m128i high =
      _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero)), _mm_unpackhi_epi8(z, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 8), high);
}

#else
// ---- The scalar form -----------------------------------------------------------------------------------

struct F64x2 {
  double v[2];
};
struct Mask2 {
  bool v[2];
};
struct Texels {
  uint32_t v[4];
};

inline F64x2 SplatF64(double a) { return {{a, a}}; }
inline F64x2 LoadAlignedF64(const double* p) { return {{p[0], p[1]}}; }
inline F64x2 operator+(F64x2 a, F64x2 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline F64x2 operator-(F64x2 a, F64x2 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline F64x2 operator*(F64x2 a, F64x2 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline F64x2 operator/(F64x2 a, F64x2 b) { return {{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
inline F64x2 Sqrt(F64x2 a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1])}}; }
inline F64x2 Abs(F64x2 a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1])}}; }
inline F64x2 Negate(F64x2 a) { return {{-a.v[0], -a.v[1]}}; }
inline F64x2 ThroughFloat(F64x2 a) {
  return {{static_cast<double>(static_cast<float>(a.v[0])), static_cast<double>(static_cast<float>(a.v[1]))}};
}

// Not (t <= 0 or t >= 1): a NaN passes.
inline Mask2 OpenUnitInterval(F64x2 t) { return {{!(t.v[0] <= 0.0) && !(t.v[0] >= 1.0), !(t.v[1] <= 0.0) && !(t.v[1] >= 1.0)}}; }
inline bool Any(Mask2 m) { return m.v[0] || m.v[1]; }

inline Texels ChannelBytes(F64x2 v, Mask2 keep) {
  Texels t{{0, 0, 0, 0}};
  for (int k = 0; k < 2; ++k) {
    if (keep.v[k]) t.v[k] = static_cast<uint16_t>(To16(v.v[k])) & 0xFFu;
  }
  return t;
}

inline Texels ZeroTexels() { return {{0, 0, 0, 0}}; }
inline Texels SplatTexels(uint32_t a) { return {{a, a, a, a}}; }
inline Texels LoadTexels(const uint32_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void StoreTexels(uint32_t* p, Texels a) { std::memcpy(p, a.v, sizeof a.v); }
inline void StoreFirstTwo(uint32_t* p, Texels a) { std::memcpy(p, a.v, 2 * sizeof a.v[0]); }
inline Texels ShiftLeft(Texels a, int n) {
  for (uint32_t& lane : a.v) lane = n > 31 ? 0 : lane << n;
  return a;
}
inline Texels operator|(Texels a, Texels b) {
  for (int k = 0; k < 4; ++k) a.v[k] |= b.v[k];
  return a;
}
inline Texels MaxBytes(Texels a, Texels b) {
  for (int k = 0; k < 4; ++k) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t x = a.v[k] >> shift & 0xFFu, y = b.v[k] >> shift & 0xFFu;
      out |= (x > y ? x : y) << shift;
    }
    a.v[k] = out;
  }
  return a;
}

inline void SumOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint16_t (&sums)[16]) {
  for (int k = 0; k < 16; ++k) sums[k] = static_cast<uint16_t>(a[k] + b[k] + c[k]);
}

#endif

// What the wrappers do, on every form:
// - F64x2: two doubles; +, -, *, /, Sqrt each one IEEE operation per lane. Abs clears and Negate flips the
//   sign bit; ThroughFloat rounds each lane to a float (to nearest) and back.
// - OpenUnitInterval: the lanes with not (t <= 0 or t >= 1), so a NaN passes. Any: some lane passed.
// - ChannelBytes: the low byte of To16(v) per lane, in texel lanes 0 and 1 (2 and 3 are 0); 0 where `keep` is
//   clear. A rounded value outside the 16-bit range gives To16's -32768, whose low byte is 0 as well.
// - Texels: four 32-bit texels; StoreFirstTwo writes lanes 0 and 1. MaxBytes: the per-byte maximum.
// - SumOfThree: sums[k] = a[k] + b[k] + c[k] for sixteen bytes (at most 765, in 16 bits).

}  // namespace maplanes
}  // namespace kalvor
