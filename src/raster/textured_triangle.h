// Modes 3 and 5: affine textured triangle. Map coordinates packed u low, v high.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t c0, uint32_t c1, uint32_t c2,
                          int16_t z0, int16_t z1, int16_t z2, const uint32_t* map, const RasterTarget& target);

}  // namespace kalvor
