// Mode 9: depth-tested line with interpolated colour.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

struct GouraudLineEnd {
  int16_t x, y, depth, red, green, blue;
};

void DrawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target);

}  // namespace kalvor
