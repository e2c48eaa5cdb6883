// Set-up shared by the four- and eight-lane float-depth spans (private to the rasterizers). It is compiled
// once, in the SSE2 core, so the AVX translation unit needs no shared inline code.
#pragma once

#include <cstdint>

#include "raster/raster_types.h"

namespace kalvor {

struct FloatDepthSpanSetup {
  uint32_t* frame;  // first pixel drawn
  int32_t* depth;   // its depth cell, holding a float
  int32_t count;    // pixels to draw, 1 .. 1200
  int32_t cellsToEnd;  // cells from the first pixel drawn to the end of its row: how far a group may reach
  float z;          // depth of the first pixel drawn (after the left clip)
  float dz;         // per-pixel depth slope from the unclipped ends
  uint32_t pixel;   // colour with alpha 0xFF
};

// Row test, ordering, column tests, slope, left clip and right clamp; false when the row draws nothing.
bool SetUpFloatDepthSpan(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target, FloatDepthSpanSetup& span);

}  // namespace kalvor
