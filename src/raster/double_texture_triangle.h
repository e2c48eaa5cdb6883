// Mode 7: texture times light map, four pixels per step. Per corner a TexCoord (u low, v high) addressing the
// texture and an EnvCoord (s low, t high) addressing the light map (row from t, column from s). The depth
// cells hold depth x 256.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawDoubleTextureTriangle(const TexEnvCorner (&corners)[3], const uint32_t* textureMap, const uint32_t* lightMap,
                               const RasterTarget& target);
// The shape of every form of it (four lanes here, eight in the AVX2 unit: raster/span_choice.h).
using DoubleTextureTriangleFn = void (*)(const TexEnvCorner (&corners)[3], const uint32_t* textureMap,
                                         const uint32_t* lightMap, const RasterTarget& target);

}  // namespace kalvor
