// Lane wrappers of the frame targets: sixteen unsigned bytes (four pixels) at once, for the trail fade. The
// SSE2 form (x86, and the WebAssembly and NEON translations of it) and the scalar form, chosen at build time
// (common/simd_backend.h), give the same bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/simd_backend.h"

namespace kalvor {
namespace bytelanes {

#if KALVOR_SIMD_VECTOR
struct Bytes16 {
  __m128i v;
};
inline Bytes16 SplatBytes(uint8_t a) { return {_mm_set1_epi8(static_cast<char>(a))}; }
inline Bytes16 LoadBytes(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
inline void StoreBytes(void* p, Bytes16 a) { _mm_storeu_si128(static_cast<__m128i*>(p), a.v); }
inline Bytes16 MeanRoundedUp(Bytes16 a, Bytes16 b) { return {_mm_avg_epu8(a.v, b.v)}; }
inline Bytes16 SubtractSaturated(Bytes16 a, Bytes16 b) { return {_mm_subs_epu8(a.v, b.v)}; }
#else
struct Bytes16 {
  uint8_t v[16];
};
inline Bytes16 SplatBytes(uint8_t a) {
  Bytes16 r;
  std::memset(r.v, a, sizeof r.v);
  return r;
}
inline Bytes16 LoadBytes(const void* p) {
  Bytes16 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline void StoreBytes(void* p, Bytes16 a) { std::memcpy(p, a.v, sizeof a.v); }
inline Bytes16 MeanRoundedUp(Bytes16 a, Bytes16 b) {
  for (int k = 0; k < 16; ++k) a.v[k] = static_cast<uint8_t>((a.v[k] + b.v[k] + 1) >> 1);
  return a;
}
inline Bytes16 SubtractSaturated(Bytes16 a, Bytes16 b) {
  for (int k = 0; k < 16; ++k) a.v[k] = static_cast<uint8_t>(a.v[k] > b.v[k] ? a.v[k] - b.v[k] : 0);
  return a;
}
#endif

// MeanRoundedUp: (a + b + 1) / 2 per byte. SubtractSaturated: a - b per byte, 0 where b is larger.

}  // namespace bytelanes
}  // namespace kalvor
