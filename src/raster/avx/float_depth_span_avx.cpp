#include "raster/avx/float_depth_span_avx.h"

#ifndef __AVX__
#error "this translation unit must be built with -mavx -msse4.1"
#endif

namespace kalvor {

namespace avx {
void DrawFloatDepthSpan8(int16_t, int16_t, float, int16_t, float, uint32_t, const RasterTarget&) {}
}  // namespace avx

}  // namespace kalvor
