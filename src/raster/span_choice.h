// The span forms this build holds and this processor runs, in one place for the programs and the tests: the
// four-lane forms everywhere; the eight-lane float-depth span (the AVX unit, raster/avx) and the eight-lane
// mapped triangles of modes 4, 6, 7 and 8 (the AVX2 unit) only in an x86 SSE2 build, only in a program that
// links those units (CMake's kalvor_wide_span; the target defines KALVOR_AVX_SPAN and KALVOR_AVX2_SPANS) and only
// on a processor with AVX and SSE4.1, or AVX2. The WebAssembly build holds the AVX2 unit too, each of its 256-bit
// forms two 128-bit ones (raster/avx/wide_lanes_wasm.h), and runs it everywhere. No other file asks the processor
// or names the AVX units.
#pragma once

#include <cstdint>
#include <string>

#include "common/version.h"
#include "raster/bump_texture_triangle.h"
#include "raster/bump_triangle.h"
#include "raster/double_texture_triangle.h"
#include "raster/gouraud_textured_triangle.h"
#include "raster/float_depth_triangle.h"

#if KALVOR_AVX_SPAN
#include "raster/avx/float_depth_span_avx.h"
#endif
#if KALVOR_AVX2_SPANS
#include "raster/avx/mapped_spans_avx2.h"
#endif

namespace kalvor {

// One row of the float-depth triangle, the ends in either order.
using FloatDepthRowFn = void (*)(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort,
                                 uint32_t colour, const RasterTarget& target);
void DrawFloatDepthSpan4(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target);

// Whether the eight-lane span may run here: linked in, and the processor has what it needs.
inline bool WideSpanAvailable() {
#if KALVOR_AVX_SPAN
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1");
#else
  return false;
#endif
}

// The widest span that may run here: 8 or 4.
inline int DefaultSpanLanes() { return WideSpanAvailable() ? 8 : 4; }

// The fill and the row routine of `lanes` lanes; nullptr for a width that cannot run here.
inline FloatDepthFillFn FloatDepthFillOf(int lanes) {
#if KALVOR_AVX_SPAN
  if (lanes == 8) return WideSpanAvailable() ? avx::FillFloatDepthSpan8 : nullptr;
#endif
  return lanes == 4 ? FillFloatDepthSpan4 : nullptr;
}
inline FloatDepthRowFn FloatDepthRowOf(int lanes) {
#if KALVOR_AVX_SPAN
  if (lanes == 8) return WideSpanAvailable() ? avx::DrawFloatDepthSpan8 : nullptr;
#endif
  return lanes == 4 ? DrawFloatDepthSpan4 : nullptr;
}

// Whether the eight-lane mapped triangles of modes 4, 6, 7 and 8 may run here: linked in, and the processor has AVX2.
inline bool WideMapSpansAvailable() {
#if KALVOR_AVX2_SPANS && defined(KALVOR_SIMD_WASM)
  return true;  // two 128-bit forms each
#elif KALVOR_AVX2_SPANS
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The widest lanes of those triangles that may run here: 8 or 4.
inline int DefaultMapLanes() { return WideMapSpansAvailable() ? 8 : 4; }

// The mapped triangles of modes 4, 6, 7 and 8 of one lane width.
struct MappedTriangles {
  BumpTriangleFn bump = nullptr;
  GouraudTexturedTriangleFn gouraudTextured = nullptr;
  DoubleTextureTriangleFn doubleTexture = nullptr;
  BumpTextureTriangleFn bumpTexture = nullptr;

  // Gives a set of drawing forms (the pipeline's RasterOptions) these triangles.
  template <class Forms>
  void GiveTo(Forms& forms) const {
    forms.bumpTriangle = bump;
    forms.gouraudTexturedTriangle = gouraudTextured;
    forms.doubleTextureTriangle = doubleTexture;
    forms.bumpTextureTriangle = bumpTexture;
  }
};

// Those of `lanes` lanes; none (every member nullptr) for a width that cannot run here.
inline MappedTriangles MappedTrianglesOf(int lanes) {
#if KALVOR_AVX2_SPANS
  if (lanes == 8 && WideMapSpansAvailable()) {
    return {avx2::DrawBumpTriangle8, avx2::DrawGouraudTexturedTriangle8, avx2::DrawDoubleTextureTriangle8,
            avx2::DrawBumpTextureTriangle8};
  }
#endif
  if (lanes == 4) {
    return {DrawBumpTriangle, DrawGouraudTexturedTriangle, DrawDoubleTextureTriangle, DrawBumpTextureTriangle};
  }
  return {};
}

// What --version adds after the version: the lane back end of this build, and "avx" where the eight-lane
// span may run ("sse2, avx", "sse2", "neon", "scalar", "wasm").
inline std::string LaneForms() { return std::string(KalvorSimdBackEnd) + (WideSpanAvailable() ? ", avx" : ""); }

}  // namespace kalvor
