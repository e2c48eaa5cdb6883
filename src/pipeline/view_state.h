// The key-controlled settings.
#pragma once

#include <cstdint>

namespace kalvor {

using RenderMode = uint8_t;  // 0..13
constexpr int ModeCount = 14;
constexpr int ModeNameLength = 36;
// 14 names of exactly 36 characters each, back to back, no terminators.
extern const char ModeNames[ModeCount * ModeNameLength + 1];

struct ViewState {
  RenderMode mode = 11;        // "Textured Line - Env. Mapping"
  bool trail = false;
  uint8_t object = 0;          // 0 loaded model, 1 HeartObject, 2 Tetrahedron
  uint8_t texMapping = 0;      // 0 planar, 1 spherical
  uint8_t bumpSource = 0;      // 0 noise, 1 texture grey
  uint8_t textureSource = 0;   // 0 stripes, 1 line art
  float scale = 337.0f;
};

}  // namespace kalvor
