// Modes 11 and 12: depth-tested line whose pixels are texels of a 512 x 512 map.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

struct TexturedLineEnd {
  int16_t x, y, depth, u, v;
};

// Tests the depths of four pixels together; a group with no passing pixel reads no texel.
void DrawTexturedLine(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                      const RasterTarget& target);
// The same line one pixel at a time, the reference the grouped form is checked against.
void DrawTexturedLineScalar(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                            const RasterTarget& target);

}  // namespace kalvor
