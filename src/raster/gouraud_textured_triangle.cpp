#include "raster/gouraud_textured_triangle.h"

namespace kalvor {

void DrawGouraudTexturedTriangle(ScreenPoint, ScreenPoint, ScreenPoint, const GouraudVertex&, const GouraudVertex&, const GouraudVertex&, uint32_t, uint32_t, uint32_t, const uint32_t*, const RasterTarget&) {}

}  // namespace kalvor
