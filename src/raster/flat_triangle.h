// Mode 1: flat triangle with a 16.16 integer depth.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawFlatTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, int16_t z0, int16_t z1, int16_t z2,
                      uint32_t colour, const RasterTarget& target);

}  // namespace kalvor
