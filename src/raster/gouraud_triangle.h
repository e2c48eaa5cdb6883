// Mode 2: Gouraud triangle, 24.8 depth and channels.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTriangle(const ShadeCorner (&corners)[3], const RasterTarget& target);

// One end of a Gouraud span: its column, its full 24.8 depth and whole channel values (the edge's 24.8
// channels shifted right by 8).
struct GouraudSpanEnd {
  int16_t x;
  int32_t depth;
  int16_t red, green, blue;
};

// One row of the Gouraud triangle, the ends in either left-right order. Four pixels per step.
void DrawGouraudSpan(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawGouraudSpanScalar(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target);

}  // namespace kalvor
