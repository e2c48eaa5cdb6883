// The three lights and the system's one pseudo-random generator.
//
// A light record is 38 packed little-endian bytes; the table of three is 114 bytes and the map builders walk
// it in record-sized steps while the byte offset is below LightTableBytes. Because the records are packed,
// `direction` may be misaligned: read and write it through LightDirection / SetLightDirection, which copy bytes,
// never through a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scene/mesh_store.h"

namespace kalvor {

#pragma pack(push, 1)
// One light. Weight groups are blue, green, red, spare; the spare words are never read by the shading.
struct LightRecord {
  Float3 direction;     // unit length once normalised; x and y place the light-map spot
  int16_t diffuse[4];   // weight of the term linear in the intensity
  int16_t ambient[4];   // weight of the constant term
  int16_t specular[4];  // weight of the power term and the colour reached at full intensity
  int16_t shininess;    // 255 selects the exponent 64, anything else 8
};
#pragma pack(pop)

static_assert(offsetof(LightRecord, direction) == 0, "the direction opens the record");

inline Float3 LightDirection(const LightRecord& light) {
  Float3 direction;
  std::memcpy(&direction, &light, sizeof direction);
  return direction;
}
inline void SetLightDirection(LightRecord& light, const Float3& direction) {
  std::memcpy(&light, &direction, sizeof direction);
}

constexpr int LightCount = 3;
constexpr int LightRecordBytes = 38;
constexpr uint16_t LightTableBytes = 114;
static_assert(sizeof(LightRecord) == LightRecordBytes, "a light record is 38 packed bytes");

struct Lights {
  LightRecord light[LightCount];
};
static_assert(sizeof(Lights) == LightTableBytes, "the light table is three records back to back");

extern const Lights InitialLights;

using RandomState = uint16_t;  // 0 at process start, shared by every draw

void NormalizeLights(Lights& lights);
// Advances the state by one step, then returns lo + floor((hi - lo) * state / 65536) (lo <= result < hi for lo < hi).
// Inline: the bump-map noise draws 262144 values in a row.
inline int32_t RandomInRange(RandomState& state, int16_t lo, int16_t hi) {
  uint16_t s = static_cast<uint16_t>(state + 0x9248u);
  s = static_cast<uint16_t>((s >> 3) | (s << 13));  // rotate right by 3 within 16 bits
  state = s;
  const uint32_t range = static_cast<uint16_t>(static_cast<uint16_t>(hi) - static_cast<uint16_t>(lo));
  const uint32_t high = (range * s) >> 16;
  return static_cast<int16_t>(static_cast<uint16_t>(high + static_cast<uint16_t>(lo)));
}
// Seeds the generator with `seed` (the low 16 bits of a fast counter) and draws three new lights.
// The directions are left unnormalised.
void RandomizeLights(Lights& lights, RandomState& state, uint16_t seed);

}  // namespace kalvor
