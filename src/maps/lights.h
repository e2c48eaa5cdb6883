// The three lights and the system's one pseudo-random generator.
#pragma once

#include <cstdint>

#include "scene/mesh_store.h"

namespace kalvor {

// One light; laid out as 38 packed little-endian bytes in the light table.
struct LightRecord {
  Float3 direction;
  int16_t diffuse[4];   // blue, green, red, spare
  int16_t ambient[4];
  int16_t specular[4];
  int16_t shininess;    // 255 selects the exponent 64, anything else 8
};

constexpr int LightCount = 3;
constexpr int LightRecordBytes = 38;
constexpr uint16_t LightTableBytes = 114;

struct Lights {
  LightRecord light[LightCount];
};

extern const Lights InitialLights;

using RandomState = uint16_t;  // 0 at process start, shared by every draw

void NormalizeLights(Lights& lights);
int32_t RandomInRange(RandomState& state, int16_t lo, int16_t hi);
// Seeds the generator with `seed` (the low 16 bits of a fast counter) and draws three new lights.
void RandomizeLights(Lights& lights, RandomState& state, uint16_t seed);

}  // namespace kalvor
