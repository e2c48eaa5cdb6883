// The eight-lane float-depth span. Its translation unit is the only one built with -mavx -msse4.1;
// call it only where the processor has AVX.
#pragma once

#include "raster/float_depth_triangle.h"

namespace kalvor {
namespace avx {

void FillFloatDepthSpan8(const FloatDepthSpanSetup& span);

}  // namespace avx
}  // namespace kalvor
