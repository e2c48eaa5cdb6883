#include "maps/texture_bump_maps.h"

#include <algorithm>

#include "common/fixed_point.h"
#include "maps/surface_maps.h"
#include "raster/plain_line.h"
#include "scene/builtin_objects.h"
#include "scene/normals_fitting.h"

namespace kalvor {

void BuildStripeTexture(uint32_t* textureMap) {
  for (int i = 0; i < MapTexels; ++i) textureMap[i] = (i & 16) ? StripeRed : StripeWhite;  // 16 white, 16 red
}

namespace {

struct MapPoint {
  int32_t column, row;
};

// Column and row of a fitted heart vertex; z is not used. 100 * x + 256 is exact in double.
MapPoint LineArtPoint(const Float3& v) {
  return {RoundToInt32(100.0 * v.x + 256.0), RoundToInt32(100.0 * v.y + 256.0)};
}

// Both ends are reduced modulo 512 so that no line can leave the map.
void DrawMapLine(const LineTarget& target, MapPoint a, MapPoint b) {
  DrawPlainLine(target, a.column & 511, a.row & 511, b.column & 511, b.row & 511);
}

}  // namespace

void BuildLineArtTexture(uint32_t* textureMap) {
  Float3 scratch[HeartVertexCount];  // fitted here so the mesh store is not disturbed
  for (int i = 0; i < HeartVertexCount; ++i) {
    scratch[i] = {static_cast<float>(HeartVertexTable[i].x), static_cast<float>(HeartVertexTable[i].y),
                  static_cast<float>(HeartVertexTable[i].z)};
  }
  FitToUnitBox(HeartVertexCount, scratch);
  std::fill_n(textureMap, MapTexels, LineArtBackground);
  const LineTarget target{textureMap, MapSize};
  for (const FaceIndices& face : HeartFaceTable) {
    const MapPoint a = LineArtPoint(scratch[face.a]);
    const MapPoint b = LineArtPoint(scratch[face.b]);
    const MapPoint c = LineArtPoint(scratch[face.c]);
    DrawMapLine(target, a, b);
    DrawMapLine(target, a, c);
    DrawMapLine(target, b, c);
  }
}

void FillBumpSource(uint8_t bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap) {
  if (bumpSource == 0) {
    for (int i = 0; i < MapTexels; ++i) bumpMap[i] = static_cast<uint8_t>(RandomInRange(random, 0, 255));
    return;
  }
  for (int i = 0; i < MapTexels; ++i) {
    const uint32_t texel = textureMap[i];
    bumpMap[i] = static_cast<uint8_t>(((texel & 0xFFu) + ((texel >> 8) & 0xFFu) + ((texel >> 16) & 0xFFu)) / 3);
  }
}

namespace {

// Texels first .. end-1 of one smoothing pass; `left` is the height stored last. With `wrap` every neighbour
// index is reduced modulo 262144; without it the caller keeps all of them inside the map.
template <bool wrap>
uint32_t SmoothRange(uint8_t* bumpMap, uint32_t first, uint32_t end, uint32_t left) {
  auto at = [bumpMap](uint32_t i) -> uint32_t { return bumpMap[wrap ? i & MapIndexMask : i]; };
  for (uint32_t i = first; i < end; ++i) {
    // Right and lower neighbours are read before the store; the sum of the three is off the chain through left.
    const uint32_t others = at(i + 1) + at(i - MapSize) + at(i + MapSize);
    left = (left + others) / 4;
    bumpMap[i] = static_cast<uint8_t>(left);
  }
  return left;
}

}  // namespace

void SmoothBumpMap(uint8_t* bumpMap) {
  // In place: left and upper neighbours already hold this pass's values. Indices follow the ring of all texels.
  // The left neighbour is carried in a register: it is the height just stored (for texel 0, the last texel).
  // Only the first and the last row reach around the ring.
  constexpr uint32_t last = MapTexels - MapSize;
  uint32_t left = bumpMap[MapTexels - 1];
  left = SmoothRange<true>(bumpMap, 0, MapSize, left);
  left = SmoothRange<false>(bumpMap, MapSize, last, left);
  SmoothRange<true>(bumpMap, last, MapTexels, left);
}

void BuildBumpMap(uint8_t bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap) {
  FillBumpSource(bumpSource, textureMap, random, bumpMap);
  for (int pass = 0; pass < 4; ++pass) SmoothBumpMap(bumpMap);
}

}  // namespace kalvor
