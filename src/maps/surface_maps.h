// The four 512 x 512 maps, and the slope table of the BumpMap. Texel (row r, column c) is element r * 512 + c.
// 32-bit texels have the frame buffer's byte order: blue, green, red, alpha.
#pragma once

#include <cstdint>

namespace kalvor {

constexpr int MapSize = 512;
constexpr int MapTexels = MapSize * MapSize;  // 262144
constexpr uint32_t MapIndexMask = 0x3FFFF;    // reduces an index modulo 262144

struct SurfaceMaps {
  alignas(16) uint32_t ShadeMap[MapTexels];
  alignas(16) uint32_t LightMap[MapTexels];
  alignas(16) uint32_t TextureMap[MapTexels];
  alignas(16) uint8_t BumpMap[MapTexels];
  // What the bump-mapped triangles read of the BumpMap (raster/bump_slopes.h), built with it by BuildBumpMap.
  alignas(64) uint32_t BumpSlopes[MapTexels];
};

}  // namespace kalvor
