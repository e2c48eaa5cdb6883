// Mode 6: texture times interpolated shade colour. Texture coordinates packed u low, v high (0 .. 512, no
// coordinate test: the texel index wraps over the map); the depth cells hold depth x 256. Four pixels per step
// (eight in the AVX2 unit: raster/span_choice.h), a short span one at a time.
// The alpha byte of a written pixel is the texel's own.
#pragma once

#include "raster/raster_types.h"

namespace kalvor {

void DrawGouraudTexturedTriangle(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                 const RasterTarget& target);
// The shape of every form of it (four lanes here, eight in the AVX2 unit: raster/span_choice.h).
using GouraudTexturedTriangleFn = void (*)(const ShadeMapCorner (&corners)[3], const uint32_t* textureMap,
                                           const RasterTarget& target);

}  // namespace kalvor
