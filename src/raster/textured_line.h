// Modes 11 and 12: depth-tested line whose pixels are texels of a 512 x 512 map.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

struct TexturedLineEnd {
  int16_t x, y, depth, u, v;
};

void DrawTexturedLine(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                      const RasterTarget& target);

}  // namespace kalvor
