// Mode 8: bump-displaced light colour times the texture, every per-row slope (x and depth included) at scale
// 255. Per corner a bump coordinate (u low, v high), an EnvCoord (s low, t high) and a texture coordinate
// (p low, q high). The depth cells hold depth x 256. One pixel per step.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawBumpTextureTriangle(const BumpTextureCorner (&corners)[3], const uint8_t* bumpMap, const uint32_t* lightMap,
                             const uint32_t* textureMap, const RasterTarget& target);

// One end of a bump-texture span: its column and u, v, s, t, p, q and depth, each 24.8.
struct BumpTextureSpanEnd {
  int16_t x;
  int32_t u, v, s, t, p, q, depth;
};

// One row of the bump-texture triangle, the ends in either left-right order.
void DrawBumpTextureSpan(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd, const uint8_t* bumpMap,
                         const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target);
// The same with every slope from a scalar division: the form DrawBumpTextureSpan must equal byte for byte.
void DrawBumpTextureSpanScalar(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                               const uint8_t* bumpMap, const uint32_t* lightMap, const uint32_t* textureMap,
                               const RasterTarget& target);

}  // namespace kalvor
