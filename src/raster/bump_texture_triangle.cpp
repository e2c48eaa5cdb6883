#include "raster/bump_texture_triangle.h"

namespace kalvor {

void DrawBumpTextureTriangle(ScreenPoint, ScreenPoint, ScreenPoint, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int16_t, int16_t, int16_t, uint32_t, uint32_t, uint32_t, const uint8_t*, const uint32_t*, const uint32_t*, const RasterTarget&) {}

}  // namespace kalvor
