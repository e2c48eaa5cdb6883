// Mode 6: texture times interpolated shade colour.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTexturedTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, const GouraudVertex& g0,
                                 const GouraudVertex& g1, const GouraudVertex& g2, uint32_t tex0, uint32_t tex1,
                                 uint32_t tex2, const uint32_t* textureMap, const RasterTarget& target);

}  // namespace kalvor
