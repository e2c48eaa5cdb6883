// The float-depth spans this build holds and this processor runs, in one place for the programs and the
// tests: the four-lane span everywhere; the eight-lane one (the AVX unit, raster/avx) only in an x86 SSE2
// build, only in a program that links that unit (CMake's kalvor_wide_span; the target defines
// KALVOR_AVX_SPAN) and only on a processor with AVX and SSE4.1. No other file asks the processor or names
// the AVX unit.
#pragma once

#include <cstdint>
#include <string>

#include "common/version.h"
#include "raster/float_depth_triangle.h"

#if KALVOR_AVX_SPAN
#include "raster/avx/float_depth_span_avx.h"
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

// What --version adds after the version: the lane back end of this build, and "avx" where the eight-lane
// span may run ("sse2, avx", "sse2", "neon", "scalar", "wasm").
inline std::string LaneForms() { return std::string(KalvorSimdBackEnd) + (WideSpanAvailable() ? ", avx" : ""); }

}  // namespace kalvor
