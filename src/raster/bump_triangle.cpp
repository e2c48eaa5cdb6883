#include "raster/bump_triangle.h"

namespace kalvor {

void DrawBumpTriangle(ScreenPoint, ScreenPoint, ScreenPoint, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int16_t, int16_t, int16_t, const uint8_t*, const uint32_t*, const RasterTarget&) {}

}  // namespace kalvor
