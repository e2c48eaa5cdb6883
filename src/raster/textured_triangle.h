// Modes 3 and 5: affine textured triangle. Map coordinates packed u low, v high; the depth cells hold
// depth x 256. A triangle with a coordinate component outside 0 .. 511 draws nothing.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawTexturedTriangle(const MapCorner (&corners)[3], const uint32_t* map, const RasterTarget& target);

// One end of a textured span: its column and its u, v and depth, each 24.8.
struct TexturedSpanEnd {
  int16_t x;
  int32_t u, v, depth;
};

// One row of the textured triangle, the ends in either left-right order. Four pixels per step.
void DrawTexturedSpan(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                      const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawTexturedSpanScalar(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                            const RasterTarget& target);

}  // namespace kalvor
