// Mode 10: flat triangle against a float depth buffer. The span comes in two widths:
// four lanes (SSE2, here) and eight lanes (AVX, raster/avx/float_depth_span_avx.h).
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

struct FloatDepthSpanSetup;

// The pixels of a span already set up (ordered, clipped, its slope formed): what the triangle's row walk
// calls, so the set-up stays inlined in the walk whichever width draws the pixels.
using FloatDepthFillFn = void (*)(const FloatDepthSpanSetup& span);

void FillFloatDepthSpan4(const FloatDepthSpanSetup& span);

void DrawFloatDepthTriangle(const FloatDepthCorner (&corners)[3], uint32_t colour, const RasterTarget& target,
                            FloatDepthFillFn fill);

}  // namespace kalvor
