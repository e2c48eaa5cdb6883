// The generated texture (stripes or heart line art) and the smoothed bump map.
#pragma once

#include <cstdint>

#include "maps/lights.h"

namespace kalvor {

constexpr uint32_t StripeWhite = 0xFFFFFFFFu;
constexpr uint32_t StripeRed = 0x00FF0000u;
constexpr uint32_t LineArtBackground = 0x00FFFFFFu;

void BuildStripeTexture(uint32_t* textureMap);
// The built-in heart's edges, fitted on a scratch copy, drawn as plain lines on white.
void BuildLineArtTexture(uint32_t* textureMap);
// bumpSource 0: noise from the generator; 1: grey value of the texture map. Then four smoothing passes.
void BuildBumpMap(uint8_t bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap);

// The two steps of BuildBumpMap: the unsmoothed heights, and one in-place smoothing pass over the ring.
void FillBumpSource(uint8_t bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap);
void SmoothBumpMap(uint8_t* bumpMap);

}  // namespace kalvor
