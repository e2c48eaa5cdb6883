// Mode 4: bump-mapped triangle (light map looked up displaced by the bump map's slope). Per corner a
// TexCoord (u low, v high) addressing the bump map and an EnvCoord (s low, t high) addressing the light map,
// whose row comes from s and column from t. The depth cells hold depth x 256. One pixel per step.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawBumpTriangle(const TexEnvCorner (&corners)[3], const uint8_t* bumpMap, const uint32_t* lightMap,
                      const RasterTarget& target);

// One end of a span with a TexCoord pair, an EnvCoord pair and a depth: its column and u, v, s, t and depth,
// each 24.8.
struct BumpSpanEnd {
  int16_t x;
  int32_t u, v, s, t, depth;
};

// One row of the bump-mapped triangle, the ends in either left-right order.
void DrawBumpSpan(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint8_t* bumpMap,
                  const uint32_t* lightMap, const RasterTarget& target);
// The same with every slope from a scalar division: the form DrawBumpSpan must equal byte for byte.
void DrawBumpSpanScalar(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint8_t* bumpMap,
                        const uint32_t* lightMap, const RasterTarget& target);

}  // namespace kalvor
