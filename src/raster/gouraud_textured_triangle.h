// Mode 6: texture times interpolated shade colour. Texture coordinates packed u low, v high (0 .. 512, no
// coordinate test: the texel index wraps over the map); the depth cells hold depth x 256. One pixel per step.
// The alpha byte of a written pixel is the texel's own.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTexturedTriangle(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                 const RasterTarget& target);

}  // namespace kalvor
