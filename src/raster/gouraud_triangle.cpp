#include "raster/gouraud_triangle.h"

namespace kalvor {

void DrawGouraudTriangle(ScreenPoint, ScreenPoint, ScreenPoint, const GouraudVertex&, const GouraudVertex&, const GouraudVertex&, const RasterTarget&) {}

}  // namespace kalvor
