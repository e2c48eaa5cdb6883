// Mode 6: texture times interpolated shade colour. Texture coordinates packed u low, v high (0 .. 512, no
// coordinate test: the texel index wraps over the map); the depth cells hold depth x 256. One pixel per step.
// The alpha byte of a written pixel is the texel's own.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTexturedTriangle(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                 const RasterTarget& target);

// One end of a Gouraud-textured span: its column and six 24.8 values (the channels keep their fractions).
struct GouraudTexturedSpanEnd {
  int16_t x;
  int32_t u, v, depth, blue, green, red;
};

// One row of the triangle, the ends in either left-right order; the three channel products of a pixel are
// formed together.
void DrawGouraudTexturedSpan(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                             const uint32_t* textureMap, const RasterTarget& target);
// The same span with each channel product formed on its own (the reference of the packed form).
void DrawGouraudTexturedSpanScalar(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                                   const uint32_t* textureMap, const RasterTarget& target);

}  // namespace kalvor
