// Mode 9: depth-tested line with interpolated colour.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

// Tests the depths of four pixels together.
void DrawGouraudLine(const GouraudLineEnd (&ends)[2], const RasterTarget& target);

}  // namespace kalvor
