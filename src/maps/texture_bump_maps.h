// The generated texture (stripes or heart line art) and the smoothed bump map.
#pragma once

#include <cstdint>

#include "maps/lights.h"

namespace kalvor {

constexpr uint32_t StripeWhite = 0xFFFFFFFFu;
constexpr uint32_t StripeRed = 0x00FF0000u;
constexpr uint32_t LineArtBackground = 0x00FFFFFFu;

// Where the bump heights come from: noise from the generator or the grey value of the texture map.
enum class BumpSource : uint8_t { Noise, TextureGrey };
// The texture F7 switches between.
enum class TextureSource : uint8_t { Stripes, LineArt };

void BuildStripeTexture(uint32_t* textureMap);
// The built-in heart's edges, fitted on a scratch copy, drawn as plain lines on white.
void BuildLineArtTexture(uint32_t* textureMap);
// The texture of `source`: stripes or line art.
void BuildTexture(TextureSource source, uint32_t* textureMap);
// The heights of `bumpSource`, then four smoothing passes, and their slope table (raster/bump_slopes.h): the two
// are always built together.
void BuildBumpMap(BumpSource bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap,
                  uint32_t* bumpSlopes);

// The two steps of BuildBumpMap: the unsmoothed heights, and one in-place smoothing pass over the ring.
void FillBumpSource(BumpSource bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap);
void SmoothBumpMap(uint8_t* bumpMap);

}  // namespace kalvor
