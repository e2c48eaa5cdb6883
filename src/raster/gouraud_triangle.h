// Mode 2: Gouraud triangle, 24.8 depth and channels.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTriangle(const ShadeCorner (&corners)[3], const RasterTarget& target);

}  // namespace kalvor
