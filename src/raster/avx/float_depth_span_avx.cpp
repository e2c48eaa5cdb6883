#include "raster/avx/float_depth_span_avx.h"

#ifndef __AVX__
#error "this translation unit must be built with -mavx -msse4.1"
#endif

#include <immintrin.h>

#include "raster/float_depth_span_setup.h"

// Only intrinsics and the core's (out-of-line) span set-up are used here: an inline function shared with the
// SSE2 code would be compiled with AVX encodings in this unit and could be picked by the linker for all.

namespace kalvor {
namespace avx {

// Eight lanes: lane k starts at z + float(k x dz) and adds 8 x dz per group (dz doubled three times). The
// single pixels after the groups start from lane 0's next value and add dz per pixel.
void DrawFloatDepthSpan8(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target) {
  FloatDepthSpanSetup s;
  if (!SetUpFloatDepthSpan(y, xLong, zLong, xShort, zShort, colour, target, s)) return;
  float* depth = reinterpret_cast<float*>(s.depth);
  const __m256 offsets = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  __m256 lanes = _mm256_add_ps(_mm256_set1_ps(s.z), _mm256_mul_ps(offsets, _mm256_set1_ps(s.dz)));
  float step = s.dz + s.dz;
  step = step + step;
  step = step + step;
  const __m256 steps = _mm256_set1_ps(step);
  const __m256 colours = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(s.pixel)));
  int32_t i = 0;
  for (; s.count - i >= 8; i += 8) {
    const __m256 stored = _mm256_loadu_ps(depth + i);
    const __m256 pass = _mm256_cmp_ps(lanes, stored, _CMP_LT_OQ);
    // Blend and store the whole group rather than vmaskmovps, whose stores are slow on some processors;
    // the failing lanes get back what was read.
    // A group whose eight pixels all pass is stored whole, without reading its frame cells.
    const int bits = _mm256_movemask_ps(pass);
    if (bits == 0xFF) {
      _mm256_storeu_ps(reinterpret_cast<float*>(s.frame + i), colours);
      _mm256_storeu_ps(depth + i, lanes);
    } else if (bits != 0) {
      float* pixels = reinterpret_cast<float*>(s.frame + i);
      _mm256_storeu_ps(pixels, _mm256_blendv_ps(_mm256_loadu_ps(pixels), colours, pass));
      _mm256_storeu_ps(depth + i, _mm256_blendv_ps(stored, lanes, pass));
    }
    lanes = _mm256_add_ps(lanes, steps);
  }
  __m128 z = _mm256_castps256_ps128(lanes);
  const __m128 dz = _mm_set_ss(s.dz);
  for (; i < s.count; ++i) {
    if (_mm_cvtss_f32(z) < _mm_cvtss_f32(_mm_load_ss(depth + i))) {
      _mm_store_ss(depth + i, z);
      s.frame[i] = s.pixel;
    }
    z = _mm_add_ss(z, dz);
  }
}

}  // namespace avx
}  // namespace kalvor
