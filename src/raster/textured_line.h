// Modes 11 and 12: depth-tested line whose pixels are texels of a 512 x 512 map.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

// Tests the depths of four pixels together; a group with no passing pixel reads no texel.
void DrawTexturedLine(const TexturedLineEnd (&ends)[2], const uint32_t* map, const RasterTarget& target);

}  // namespace kalvor
