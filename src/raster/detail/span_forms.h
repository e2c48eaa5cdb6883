// The span and line forms the rasterizers are checked against (private to src/raster and its tests). Each
// grouped or packed span can be drawn on its own, from its two ends, and beside it its one-pixel-at-a-time
// reference, which must leave the same bytes; the triangles draw their spans through the same code.
#pragma once

#include <cstdint>

#include "raster/raster_types.h"

namespace kalvor {

// ---- Mode 1 --------------------------------------------------------------------------------------------

// One row of the flat triangle: the long-edge end and the short-edge end, each a column and a 16.16 depth,
// in either left-right order. Four pixels per step.
void DrawFlatSpan(int16_t y, int16_t xLong, int32_t zLong, int16_t xShort, int32_t zShort, uint32_t colour,
                  const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawFlatSpanScalar(int16_t y, int16_t xLong, int32_t zLong, int16_t xShort, int32_t zShort, uint32_t colour,
                        const RasterTarget& target);

// ---- Mode 2 --------------------------------------------------------------------------------------------

// One end of a Gouraud span: its column, its full 24.8 depth and whole channel values (the edge's 24.8
// channels shifted right by 8).
struct GouraudSpanEnd {
  int16_t x;
  int32_t depth;
  int16_t red, green, blue;
};

// One row of the Gouraud triangle, the ends in either left-right order. Four pixels per step.
void DrawGouraudSpan(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawGouraudSpanScalar(int16_t y, GouraudSpanEnd longEnd, GouraudSpanEnd shortEnd, const RasterTarget& target);

// ---- Modes 3 and 5 -------------------------------------------------------------------------------------

// One end of a textured span: its column and its u, v and depth, each 24.8.
struct TexturedSpanEnd {
  int16_t x;
  int32_t u, v, depth;
};

// One row of the textured triangle, the ends in either left-right order. Four pixels per step.
void DrawTexturedSpan(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                      const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawTexturedSpanScalar(int16_t y, TexturedSpanEnd longEnd, TexturedSpanEnd shortEnd, const uint32_t* map,
                            const RasterTarget& target);

// ---- Modes 4 and 7 -------------------------------------------------------------------------------------

// One end of a span with a TexCoord pair, an EnvCoord pair and a depth: its column and u, v, s, t and depth,
// each 24.8.
struct BumpSpanEnd {
  int16_t x;
  int32_t u, v, s, t, depth;
};

// One row of the bump-mapped triangle, the ends in either left-right order, the bump slopes from the slope
// table.
void DrawBumpSpan(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint32_t* bumpSlopes,
                  const uint32_t* lightMap, const RasterTarget& target);
// The same with every slope from a scalar division and the bump slopes from the heights: the form DrawBumpSpan
// must equal byte for byte, given the slope table of these heights.
void DrawBumpSpanScalar(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint8_t* bumpMap,
                        const uint32_t* lightMap, const RasterTarget& target);

// The same values as a bump span end: column, u, v, s, t and depth.
using DoubleTextureSpanEnd = BumpSpanEnd;

// One row of the double-texture triangle, the ends in either left-right order. Four pixels per step.
void DrawDoubleTextureSpan(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                           const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target);
// The same span one pixel at a time (the reference of the grouped form).
void DrawDoubleTextureSpanScalar(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                                 const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target);

// ---- Mode 6 --------------------------------------------------------------------------------------------

// One end of a Gouraud-textured span: its column and six 24.8 values (the channels keep their fractions).
struct GouraudTexturedSpanEnd {
  int16_t x;
  int32_t u, v, depth, blue, green, red;
};

// One row of the triangle, the ends in either left-right order. Four pixels per step, the three channel
// products of four pixels formed together.
void DrawGouraudTexturedSpan(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                             const uint32_t* textureMap, const RasterTarget& target);
// The same span with each channel product formed on its own (the reference of the packed form).
void DrawGouraudTexturedSpanScalar(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                                   const uint32_t* textureMap, const RasterTarget& target);

// ---- Mode 8 --------------------------------------------------------------------------------------------

// One end of a bump-texture span: its column and u, v, s, t, p, q and depth, each 24.8.
struct BumpTextureSpanEnd {
  int16_t x;
  int32_t u, v, s, t, p, q, depth;
};

// One row of the bump-texture triangle, the ends in either left-right order, the bump slopes from the slope
// table.
void DrawBumpTextureSpan(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                         const uint32_t* bumpSlopes, const uint32_t* lightMap, const uint32_t* textureMap,
                         const RasterTarget& target);
// The same with every slope from a scalar division and the bump slopes from the heights: the form
// DrawBumpTextureSpan must equal byte for byte, given the slope table of these heights.
void DrawBumpTextureSpanScalar(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                               const uint8_t* bumpMap, const uint32_t* lightMap, const uint32_t* textureMap,
                               const RasterTarget& target);

// ---- Mode 10 -------------------------------------------------------------------------------------------

using FloatDepthSpanFn = void (*)(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort,
                                  uint32_t colour, const RasterTarget& target);

// One row of the float-depth triangle, four lanes (SSE2) or eight (AVX: call it only where the processor has
// AVX).
void DrawFloatDepthSpan4(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target);
namespace avx {
void DrawFloatDepthSpan8(int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort, uint32_t colour,
                         const RasterTarget& target);
}  // namespace avx

// The span of `lanes` (4 or 8) lanes one pixel at a time: each pixel gets the depth its lane of the grouped
// form would give it (the reference of DrawFloatDepthSpan4 and avx::DrawFloatDepthSpan8).
void DrawFloatDepthSpanScalar(int lanes, int16_t y, int16_t xLong, float zLong, int16_t xShort, float zShort,
                              uint32_t colour, const RasterTarget& target);

// ---- Lines (modes 9, 11 and 12) ------------------------------------------------------------------------

// The Gouraud line one pixel at a time, the reference the grouped form is checked against.
void DrawGouraudLineScalar(const GouraudLineEnd (&ends)[2], const RasterTarget& target);
// The textured line one pixel at a time, the same reference.
void DrawTexturedLineScalar(const TexturedLineEnd (&ends)[2], const uint32_t* map, const RasterTarget& target);

}  // namespace kalvor
