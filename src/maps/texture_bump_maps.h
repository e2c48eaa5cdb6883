// The generated texture (stripes or heart line art) and the smoothed bump map.
#pragma once

#include <cstdint>

#include "maps/lights.h"

namespace kalvor {

void BuildStripeTexture(uint32_t* textureMap);
void BuildLineArtTexture(uint32_t* textureMap);
// bumpSource 0: noise from the generator; 1: grey value of the texture map. Then four smoothing passes.
void BuildBumpMap(uint8_t bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap);

}  // namespace kalvor
