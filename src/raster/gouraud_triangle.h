// Mode 2: Gouraud triangle, 24.8 depth and channels.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, const GouraudVertex& g0,
                         const GouraudVertex& g1, const GouraudVertex& g2, const RasterTarget& target);

}  // namespace kalvor
