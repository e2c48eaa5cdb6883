// The eight-lane float-depth span. Its translation unit is the only one built with -mavx -msse4.1;
// call it only where the processor has AVX, through raster/span_choice.h.
#pragma once

#include "raster/float_depth_triangle.h"

namespace kalvor {
namespace avx {

void FillFloatDepthSpan8(const FloatDepthSpanSetup& span);
void DrawFloatDepthSpan8(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target);

}  // namespace avx
}  // namespace kalvor
