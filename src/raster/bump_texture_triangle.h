// Mode 8: bump-displaced light colour times the texture, every per-row slope (x and depth included) at scale
// 255. Per corner a bump coordinate (u low, v high), an EnvCoord (s low, t high) and a texture coordinate
// (p low, q high). The depth cells hold depth x 256. The bump map is read through its slope table
// (raster/bump_slopes.h).
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawBumpTextureTriangle(const BumpTextureCorner (&corners)[3], const uint32_t* bumpSlopes,
                             const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target);
// The shape of every form of it (four lanes here, eight in the AVX2 unit: raster/span_choice.h).
using BumpTextureTriangleFn = void (*)(const BumpTextureCorner (&corners)[3], const uint32_t* bumpSlopes,
                                       const uint32_t* lightMap, const uint32_t* textureMap,
                                       const RasterTarget& target);

}  // namespace kalvor
