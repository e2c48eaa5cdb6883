#include "raster/float_depth_triangle.h"

namespace kalvor {

void DrawFloatDepthSpan4(int16_t, int16_t, float, int16_t, float, uint32_t, const RasterTarget&) {}
void DrawFloatDepthTriangle(ScreenPoint, ScreenPoint, ScreenPoint, float, float, float, uint32_t, const RasterTarget&, FloatDepthSpanFn) {}

}  // namespace kalvor
