// Mode 4: bump-mapped triangle (light map looked up displaced by the bump map's slope).
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawBumpTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t tex0, uint32_t tex1, uint32_t tex2,
                      uint32_t env0, uint32_t env1, uint32_t env2, int16_t z0, int16_t z1, int16_t z2,
                      const uint8_t* bumpMap, const uint32_t* lightMap, const RasterTarget& target);

}  // namespace kalvor
