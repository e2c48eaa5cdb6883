#include "raster/double_texture_triangle.h"

namespace kalvor {

void DrawDoubleTextureTriangle(ScreenPoint, ScreenPoint, ScreenPoint, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int16_t, int16_t, int16_t, const uint32_t*, const uint32_t*, const RasterTarget&) {}

}  // namespace kalvor
