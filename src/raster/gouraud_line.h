// Mode 9: depth-tested line with interpolated colour.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

struct GouraudLineEnd {
  int16_t x, y, depth, red, green, blue;
};

// Tests the depths of four pixels together.
void DrawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target);
// The same line one pixel at a time, the reference the grouped form is checked against.
void DrawGouraudLineScalar(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target);

}  // namespace kalvor
