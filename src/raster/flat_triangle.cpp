#include "raster/flat_triangle.h"

namespace kalvor {

void DrawFlatTriangle(ScreenPoint, ScreenPoint, ScreenPoint, int16_t, int16_t, int16_t, uint32_t, const RasterTarget&) {}

}  // namespace kalvor
