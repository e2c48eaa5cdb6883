// Mode 7: texture times light map, four pixels per step. Per corner a TexCoord (u low, v high) addressing the
// texture and an EnvCoord (s low, t high) addressing the light map (row from t, column from s). The depth
// cells hold depth x 256.
#pragma once

#include "raster/bump_triangle.h"
#include "raster/raster_types.h"

namespace kalvor {

void DrawDoubleTextureTriangle(const TexEnvCorner (&corners)[3], const uint32_t* textureMap, const uint32_t* lightMap,
                               const RasterTarget& target);

// The same values as a bump span end: column, u, v, s, t and depth.
using DoubleTextureSpanEnd = BumpSpanEnd;

// One row of the double-texture triangle, the ends in either left-right order. Four pixels per step.
void DrawDoubleTextureSpan(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                           const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawDoubleTextureSpanScalar(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                                 const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target);

}  // namespace kalvor
