// The eight-lane unit's 256-bit forms in the WebAssembly build: each one two 128-bit WebAssembly SIMD
// operations, on the low and the high four lanes. Every form the unit uses works on the two 128-bit halves
// apart on x86 too (the packs, unpacks and byte shifts of AVX2 stay inside their half), so the pair gives
// AVX2's result bit for bit; only the mask tests (movemask, testz) and the loads and stores join the halves.
// Shift counts are the unit's constants below 16, where WebAssembly's shifts and SSE2's agree. Included by
// raster/avx/mapped_spans_avx2.cpp alone, in place of the processor's header.
#pragma once

#include <cstdint>

#include <smmintrin.h>
#include <wasm_simd128.h>

#include "common/simd_backend.h"

namespace kalvor {
namespace avx2 {

// Eight 32-bit lanes: lanes 0 .. 3 in lo, 4 .. 7 in hi.
struct Lanes8 {
  v128_t lo, hi;
};

namespace wide_detail {
template <class Op>
__attribute__((always_inline)) inline Lanes8 Each(Lanes8 a, Lanes8 b, Op op) {
  return {op(a.lo, b.lo), op(a.hi, b.hi)};
}
}  // namespace wide_detail

#define KALVOR_WIDE_BINARY(name, op)                                                                          \
  __attribute__((always_inline)) inline Lanes8 name(Lanes8 a, Lanes8 b) {                                     \
    return wide_detail::Each(a, b, [](v128_t x, v128_t y) __attribute__((always_inline)) { return op(x, y); }); \
  }
KALVOR_WIDE_BINARY(_mm256_add_epi16, wasm_i16x8_add)
KALVOR_WIDE_BINARY(_mm256_add_epi32, wasm_i32x4_add)
KALVOR_WIDE_BINARY(_mm256_and_si256, wasm_v128_and)
KALVOR_WIDE_BINARY(_mm256_or_si256, wasm_v128_or)
KALVOR_WIDE_BINARY(_mm256_cmpeq_epi32, wasm_i32x4_eq)
KALVOR_WIDE_BINARY(_mm256_cmpgt_epi32, wasm_i32x4_gt)
KALVOR_WIDE_BINARY(_mm256_max_epi32, wasm_i32x4_max)
KALVOR_WIDE_BINARY(_mm256_min_epi32, wasm_i32x4_min)
KALVOR_WIDE_BINARY(_mm256_mullo_epi16, wasm_i16x8_mul)
KALVOR_WIDE_BINARY(_mm256_mullo_epi32, wasm_i32x4_mul)
KALVOR_WIDE_BINARY(_mm256_madd_epi16, wasm_i32x4_dot_i16x8)
KALVOR_WIDE_BINARY(_mm256_packs_epi32, wasm_i16x8_narrow_i32x4)
KALVOR_WIDE_BINARY(_mm256_packus_epi16, wasm_u8x16_narrow_i16x8)
#undef KALVOR_WIDE_BINARY

// andnot(m, b): b where m is clear (SSE's operand order; WebAssembly's andnot clears its second operand's bits).
inline Lanes8 _mm256_andnot_si256(Lanes8 m, Lanes8 b) { return {wasm_v128_andnot(b.lo, m.lo), wasm_v128_andnot(b.hi, m.hi)}; }

inline Lanes8 _mm256_unpacklo_epi8(Lanes8 a, Lanes8 b) {
  auto lo = [](v128_t x, v128_t y) {
    return wasm_i8x16_shuffle(x, y, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  };
  return {lo(a.lo, b.lo), lo(a.hi, b.hi)};
}
inline Lanes8 _mm256_unpackhi_epi8(Lanes8 a, Lanes8 b) {
  auto hi = [](v128_t x, v128_t y) {
    return wasm_i8x16_shuffle(x, y, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  };
  return {hi(a.lo, b.lo), hi(a.hi, b.hi)};
}
inline Lanes8 _mm256_unpacklo_epi16(Lanes8 a, Lanes8 b) {
  auto lo = [](v128_t x, v128_t y) { return wasm_i16x8_shuffle(x, y, 0, 8, 1, 9, 2, 10, 3, 11); };
  return {lo(a.lo, b.lo), lo(a.hi, b.hi)};
}

// The high halves of the unsigned 16-bit products, SSE2's form on each half.
inline Lanes8 _mm256_mulhi_epu16(Lanes8 a, Lanes8 b) { return {_mm_mulhi_epu16(a.lo, b.lo), _mm_mulhi_epu16(a.hi, b.hi)}; }

// Halves from 128-bit vectors: cast puts one in the low half (the high half is 0 here, undefined on x86, and
// the unit always sets it), insert replaces the half `half`.
inline Lanes8 _mm256_castsi128_si256(__m128i a) { return {a, wasm_i64x2_splat(0)}; }
inline Lanes8 _mm256_inserti128_si256(Lanes8 a, __m128i b, int half) { return half ? Lanes8{a.lo, b} : Lanes8{b, a.hi}; }

inline Lanes8 _mm256_slli_epi32(Lanes8 a, int n) { return {wasm_i32x4_shl(a.lo, n), wasm_i32x4_shl(a.hi, n)}; }
inline Lanes8 _mm256_srli_epi32(Lanes8 a, int n) { return {wasm_u32x4_shr(a.lo, n), wasm_u32x4_shr(a.hi, n)}; }
inline Lanes8 _mm256_srai_epi32(Lanes8 a, int n) { return {wasm_i32x4_shr(a.lo, n), wasm_i32x4_shr(a.hi, n)}; }
inline Lanes8 _mm256_srli_epi16(Lanes8 a, int n) { return {wasm_u16x8_shr(a.lo, n), wasm_u16x8_shr(a.hi, n)}; }
// Each half shifted right by eight bytes, zeros in (the unit's only byte shift).
template <int bytes>
inline Lanes8 ShiftHalvesRight(Lanes8 a) {
  static_assert(bytes == 8, "eight bytes only");
  const v128_t zero = wasm_i64x2_splat(0);
  return {wasm_i64x2_shuffle(a.lo, zero, 1, 2), wasm_i64x2_shuffle(a.hi, zero, 1, 2)};
}
#define _mm256_srli_si256(a, bytes) ShiftHalvesRight<bytes>(a)

inline Lanes8 _mm256_set1_epi32(int32_t a) { return {wasm_i32x4_splat(a), wasm_i32x4_splat(a)}; }
inline Lanes8 _mm256_set1_epi64x(int64_t a) { return {wasm_i64x2_splat(a), wasm_i64x2_splat(a)}; }
inline Lanes8 _mm256_setzero_si256() { return _mm256_set1_epi32(0); }
inline Lanes8 _mm256_setr_epi32(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                int32_t a7) {
  return {wasm_i32x4_make(a0, a1, a2, a3), wasm_i32x4_make(a4, a5, a6, a7)};
}

inline Lanes8 _mm256_loadu_si256(const Lanes8* p) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
  return {wasm_v128_load(bytes), wasm_v128_load(bytes + 16)};
}
inline void _mm256_storeu_si256(Lanes8* p, Lanes8 a) {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(p);
  wasm_v128_store(bytes, a.lo);
  wasm_v128_store(bytes + 16, a.hi);
}
inline void _mm256_store_si256(Lanes8* p, Lanes8 a) { _mm256_storeu_si256(p, a); }

// The mask tests: the sign bits of the eight lanes, and whether a AND b has no bit set.
inline Lanes8 _mm256_castsi256_ps(Lanes8 a) { return a; }
inline int _mm256_movemask_ps(Lanes8 a) { return wasm_i32x4_bitmask(a.lo) | wasm_i32x4_bitmask(a.hi) << 4; }
inline int _mm256_testz_si256(Lanes8 a, Lanes8 b) {
  return !wasm_v128_any_true(wasm_v128_or(wasm_v128_and(a.lo, b.lo), wasm_v128_and(a.hi, b.hi)));
}

}  // namespace avx2
}  // namespace kalvor
