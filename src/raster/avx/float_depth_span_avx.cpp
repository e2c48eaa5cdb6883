#include "raster/avx/float_depth_span_avx.h"

#ifndef __AVX__
#error "this translation unit must be built with -mavx -msse4.1"
#endif

#include <immintrin.h>

#include "raster/detail/float_depth_span_setup.h"
#include "raster/detail/grouped_span.h"
#include "raster/detail/span_forms.h"

// Only intrinsics, the core's (out-of-line) span set-up and the grouped-span driver, instantiated with a tag of
// internal linkage, are used here: an inline function shared with the SSE2 code would be compiled with AVX
// encodings in this unit and could be picked by the linker for all.

namespace kalvor {
namespace avx {
namespace {

// The lanes of `a` where `m` is all ones, else those of `b`: plain bitwise operations. (g++ 12 turns
// vblendvps on a comparison's result into one branch per lane when it lowers the select for AVX.)
inline __m256 Select(__m256 m, __m256 a, __m256 b) { return _mm256_or_ps(_mm256_and_ps(m, a), _mm256_andnot_ps(m, b)); }
inline __m128 Select4(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }

// The tag of this unit's instances of the grouped-span driver: internal linkage, so they stay here.
struct AvxUnit {};

}  // namespace

// Eight lanes: lane k starts at z + float(k x dz) and adds 8 x dz per group (dz doubled three times). The
// single pixels after the groups start from lane 0's next value and add dz per pixel; they are one masked
// group where its cells lie inside the row.
void DrawFloatDepthSpan8(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target) {
  FloatDepthSpanSetup s;
  if (SetUpFloatDepthSpan(y, xLong, zLong, xShort, zShort, colour, target, s)) FillFloatDepthSpan8(s);
}

void FillFloatDepthSpan8(const FloatDepthSpanSetup& s) {
  float* depth = reinterpret_cast<float*>(s.depth);
  const __m256 offsets = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  __m256 lanes = _mm256_add_ps(_mm256_set1_ps(s.z), _mm256_mul_ps(offsets, _mm256_set1_ps(s.dz)));
  float step = s.dz + s.dz;
  step = step + step;
  step = step + step;
  const __m256 steps = _mm256_set1_ps(step);
  const __m256 colours = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(s.pixel)));
  auto group = [&](int32_t i) __attribute__((always_inline)) {
    const __m256 stored = _mm256_loadu_ps(depth + i);
    const __m256 pass = _mm256_cmp_ps(lanes, stored, _CMP_LT_OQ);
    // Select and store the whole group rather than vmaskmovps, whose stores are slow on some processors;
    // the failing lanes get back what was read.
    // A group whose eight pixels all pass is stored whole, without reading its frame cells.
    const int bits = _mm256_movemask_ps(pass);
    if (bits == 0xFF) {
      _mm256_storeu_ps(reinterpret_cast<float*>(s.frame + i), colours);
      _mm256_storeu_ps(depth + i, lanes);
    } else if (bits != 0) {
      float* pixels = reinterpret_cast<float*>(s.frame + i);
      _mm256_storeu_ps(pixels, Select(pass, colours, _mm256_loadu_ps(pixels)));
      _mm256_storeu_ps(depth + i, Select(pass, lanes, stored));
    }
    lanes = _mm256_add_ps(lanes, steps);
  };
  // The single pixels: lane 0's next value, then one slope added per pixel, each sum rounded to float.
  auto tailDepths = [&](float (&t)[8], int count) __attribute__((always_inline)) {
    t[0] = _mm_cvtss_f32(_mm256_castps256_ps128(lanes));
    for (int k = 1; k < count; ++k) t[k] = t[k - 1] + s.dz;
  };
  // Up to four pixels are a masked group of four lanes, more a masked group of eight.
  auto fits = [&](int32_t i, int32_t n) __attribute__((always_inline)) { return i + (n <= 4 ? 4 : 8) <= s.cellsToEnd; };
  auto tail = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
    float t[8];
    float* pixels = reinterpret_cast<float*>(s.frame + i);
    if (n <= 4) {
      tailDepths(t, 4);
      const __m128 z = _mm_setr_ps(t[0], t[1], t[2], t[3]);
      const __m128 live = _mm_cmplt_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps(static_cast<float>(n)));
      const __m128 stored = _mm_loadu_ps(depth + i);
      const __m128 pass = _mm_and_ps(_mm_cmplt_ps(z, stored), live);
      if (_mm_movemask_ps(pass) == 0) return;
      _mm_storeu_ps(pixels, Select4(pass, _mm256_castps256_ps128(colours), _mm_loadu_ps(pixels)));
      _mm_storeu_ps(depth + i, Select4(pass, z, stored));
      return;
    }
    // The lanes past the span end fail and write back what they read.
    tailDepths(t, 8);
    const __m256 z = _mm256_setr_ps(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    const __m256 live = _mm256_cmp_ps(offsets, _mm256_set1_ps(static_cast<float>(n)), _CMP_LT_OQ);
    const __m256 stored = _mm256_loadu_ps(depth + i);
    const __m256 pass = _mm256_and_ps(_mm256_cmp_ps(z, stored, _CMP_LT_OQ), live);
    if (_mm256_movemask_ps(pass) == 0) return;
    _mm256_storeu_ps(pixels, Select(pass, colours, _mm256_loadu_ps(pixels)));
    _mm256_storeu_ps(depth + i, Select(pass, z, stored));
  };
  auto singles = [&](int32_t i, int32_t n) __attribute__((always_inline)) {
    float t[8];
    tailDepths(t, 8);
    for (int k = 0; k < n; ++k) {
      const __m128 one = _mm_load_ss(t + k);
      if (_mm_cvtss_f32(one) < _mm_cvtss_f32(_mm_load_ss(depth + i + k))) {
        _mm_store_ss(depth + i + k, one);
        s.frame[i + k] = s.pixel;
      }
    }
  };
  span::FillGroupedSpan<8, true, AvxUnit>(s.count, group, fits, tail, singles);
}

}  // namespace avx
}  // namespace kalvor
