// Modes 3 and 5: affine textured triangle. Map coordinates packed u low, v high; the depth cells hold
// depth x 256. A triangle with a coordinate component outside 0 .. 511 draws nothing.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawTexturedTriangle(const MapCorner (&corners)[3], const uint32_t* map, const RasterTarget& target);

}  // namespace kalvor
