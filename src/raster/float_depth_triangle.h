// Mode 10: flat triangle against a float depth buffer. The span comes in two widths:
// four lanes (SSE2, here) and eight lanes (AVX, raster/avx/float_depth_span_avx.h).
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

struct FloatDepthSpanSetup;

using FloatDepthSpanFn = void (*)(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort,
                                  uint32_t colour, const RasterTarget& target);
// The pixels of a span already set up (ordered, clipped, its slope formed): what the triangle's row walk
// calls, so the set-up stays inlined in the walk whichever width draws the pixels.
using FloatDepthFillFn = void (*)(const FloatDepthSpanSetup& span);

void DrawFloatDepthSpan4(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target);
void FillFloatDepthSpan4(const FloatDepthSpanSetup& span);

void DrawFloatDepthTriangle(const FloatDepthCorner (&corners)[3], uint32_t colour, const RasterTarget& target,
                            FloatDepthFillFn fill);

// The span of `lanes` (4 or 8) lanes one pixel at a time: each pixel gets the depth its lane of the grouped
// form would give it (the reference of DrawFloatDepthSpan4 and avx::DrawFloatDepthSpan8).
void DrawFloatDepthSpanScalar(int lanes, int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort,
                              uint32_t colour, const RasterTarget& target);

}  // namespace kalvor
