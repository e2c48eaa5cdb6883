// Mode 1: flat triangle with a 16.16 integer depth.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawFlatTriangle(const DepthCorner (&corners)[3], uint32_t colour, const RasterTarget& target);

}  // namespace kalvor
