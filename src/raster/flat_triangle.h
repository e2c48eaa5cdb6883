// Mode 1: flat triangle with a 16.16 integer depth.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawFlatTriangle(const DepthCorner (&corners)[3], uint32_t colour, const RasterTarget& target);

// One row of the flat triangle: the long-edge end and the short-edge end, each a column and a 16.16 depth,
// in either left-right order. Four pixels per step.
void DrawFlatSpan(int16_t y, int16_t xLong, int32_t zLong, int16_t xShort, int32_t zShort, uint32_t colour,
                  const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawFlatSpanScalar(int16_t y, int16_t xLong, int32_t zLong, int16_t xShort, int32_t zShort, uint32_t colour,
                        const RasterTarget& target);

}  // namespace kalvor
