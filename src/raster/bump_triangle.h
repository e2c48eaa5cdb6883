// Mode 4: bump-mapped triangle (light map looked up displaced by the bump map's slope). Per corner a
// TexCoord (u low, v high) addressing the bump map and an EnvCoord (s low, t high) addressing the light map,
// whose row comes from s and column from t. The depth cells hold depth x 256. The bump map is read through
// its slope table (raster/bump_slopes.h).
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawBumpTriangle(const TexEnvCorner (&corners)[3], const uint32_t* bumpSlopes, const uint32_t* lightMap,
                      const RasterTarget& target);
// The shape of every form of it (four lanes here, eight in the AVX2 unit: raster/span_choice.h).
using BumpTriangleFn = void (*)(const TexEnvCorner (&corners)[3], const uint32_t* bumpSlopes, const uint32_t* lightMap,
                                const RasterTarget& target);

}  // namespace kalvor
