#include "maps/texture_bump_maps.h"

#include <algorithm>

#include "common/fixed_point.h"
#include "maps/detail/map_lanes.h"
#include "maps/surface_maps.h"
#include "raster/bump_slopes.h"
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
  DrawPlainLine(target, {{a.column & 511, a.row & 511}, {b.column & 511, b.row & 511}});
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

void BuildTexture(TextureSource source, uint32_t* textureMap) {
  if (source == TextureSource::Stripes) {
    BuildStripeTexture(textureMap);
  } else {
    BuildLineArtTexture(textureMap);
  }
}

void FillBumpSource(BumpSource bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap) {
  if (bumpSource == BumpSource::Noise) {
    RandomState state = random;  // a local copy: the byte stores below could otherwise alias the state
    for (int i = 0; i < MapTexels; ++i) bumpMap[i] = static_cast<uint8_t>(RandomInRange(state, 0, 255));
    random = state;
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

// The same for texels whose neighbours all lie inside the map, sixteen at a time: the sums of the right, upper
// and lower neighbours are formed together first. That reads the same values as texel-by-texel order: the
// right neighbours and the lower row are not stored yet in this pass, the upper row was stored 497 or more
// texels earlier. Only the chain through the left neighbour stays one texel at a time.
uint32_t SmoothInterior(uint8_t* bumpMap, uint32_t first, uint32_t end, uint32_t left) {
  constexpr uint32_t block = 16;
  uint32_t i = first;
  for (; i + block <= end; i += block) {
    // Heights widened to 16 bits: a sum of three is at most 765.
    alignas(16) uint16_t others[block];
    maplanes::SumOfThree(bumpMap + i + 1, bumpMap + i - MapSize, bumpMap + i + MapSize, others);
    for (uint32_t k = 0; k < block; ++k) {
      left = (left + others[k]) / 4;
      bumpMap[i + k] = static_cast<uint8_t>(left);
    }
  }
  return SmoothRange<false>(bumpMap, i, end, left);
}

}  // namespace

void SmoothBumpMap(uint8_t* bumpMap) {
  // In place: left and upper neighbours already hold this pass's values. Indices follow the ring of all texels.
  // The left neighbour is carried in a register: it is the height just stored (for texel 0, the last texel).
  // Only the first and the last row reach around the ring.
  constexpr uint32_t last = MapTexels - MapSize;
  uint32_t left = bumpMap[MapTexels - 1];
  left = SmoothRange<true>(bumpMap, 0, MapSize, left);
  left = SmoothInterior(bumpMap, MapSize, last, left);
  SmoothRange<true>(bumpMap, last, MapTexels, left);
}

static_assert(BumpSlopeWords == MapTexels, "one slope word per bump height");

void BuildBumpMap(BumpSource bumpSource, const uint32_t* textureMap, RandomState& random, uint8_t* bumpMap,
                  uint32_t* bumpSlopes) {
  FillBumpSource(bumpSource, textureMap, random, bumpMap);
  for (int pass = 0; pass < 4; ++pass) SmoothBumpMap(bumpMap);
  BuildBumpSlopes(bumpMap, bumpSlopes);
}

}  // namespace kalvor
