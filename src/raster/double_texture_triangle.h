// Mode 7: texture times light map, four pixels per step.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawDoubleTextureTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t tex0, uint32_t tex1,
                               uint32_t tex2, uint32_t env0, uint32_t env1, uint32_t env2, int16_t z0, int16_t z1,
                               int16_t z2, const uint32_t* textureMap, const uint32_t* lightMap,
                               const RasterTarget& target);

}  // namespace kalvor
