// Mode 8: bump-displaced light colour times the texture, every per-row slope at scale 255.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawBumpTextureTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, uint32_t bump0, uint32_t bump1,
                             uint32_t bump2, uint32_t env0, uint32_t env1, uint32_t env2, int16_t z0, int16_t z1,
                             int16_t z2, uint32_t tex0, uint32_t tex1, uint32_t tex2, const uint8_t* bumpMap,
                             const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target);

}  // namespace kalvor
