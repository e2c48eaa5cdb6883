// The eight-lane forms of four mapped triangles: bump-mapped (mode 4), Gouraud-textured (mode 6),
// double-texture (mode 7) and bump-texture (mode 8). Their translation unit is the only one built with -mavx2;
// call them only where the processor has AVX2, through raster/span_choice.h. Each gives every pixel the bytes
// of the one-pixel-at-a-time form.
#pragma once

#include "raster/raster_types.h"
#include "raster/detail/span_forms.h"

namespace kalvor {
namespace avx2 {

void DrawBumpTriangle8(const TexEnvCorner (&corners)[3], const uint32_t* bumpSlopes, const uint32_t* lightMap,
                       const RasterTarget& target);
void DrawBumpTextureTriangle8(const BumpTextureCorner (&corners)[3], const uint32_t* bumpSlopes,
                              const uint32_t* lightMap, const uint32_t* textureMap, const RasterTarget& target);

void DrawGouraudTexturedTriangle8(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                  const RasterTarget& target);
void DrawDoubleTextureTriangle8(const TexEnvCorner (&corners)[3], const uint32_t* textureMap, const uint32_t* lightMap,
                                const RasterTarget& target);

// One row of each, the ends in either left-right order (the triangles draw their rows through the same code).
void DrawBumpSpan8(int16_t y, BumpSpanEnd longEnd, BumpSpanEnd shortEnd, const uint32_t* bumpSlopes,
                   const uint32_t* lightMap, const RasterTarget& target);
void DrawGouraudTexturedSpan8(int16_t y, GouraudTexturedSpanEnd longEnd, GouraudTexturedSpanEnd shortEnd,
                              const uint32_t* textureMap, const RasterTarget& target);
void DrawDoubleTextureSpan8(int16_t y, DoubleTextureSpanEnd longEnd, DoubleTextureSpanEnd shortEnd,
                            const uint32_t* textureMap, const uint32_t* lightMap, const RasterTarget& target);
void DrawBumpTextureSpan8(int16_t y, BumpTextureSpanEnd longEnd, BumpTextureSpanEnd shortEnd,
                          const uint32_t* bumpSlopes, const uint32_t* lightMap, const uint32_t* textureMap,
                          const RasterTarget& target);

}  // namespace avx2
}  // namespace kalvor
