#include "maps/lights.h"

#include "scene/vector3.h"

namespace kalvor {

// The initial directions are not unit length; NormalizeLights runs before first use.
const Lights InitialLights = {{
    {{0.0f, 0.0f, -1.0f}, {1, 1, 1, 0}, {1, 1, 1, 0}, {255, 255, 5, 0}, 5},
    {{-0.5f, -0.5f, -1.0f}, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
    {{0.5f, 0.5f, -1.0f}, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5},
}};

void NormalizeLights(Lights& lights) {
  for (LightRecord& light : lights.light) {
    Float3 direction = LightDirection(light);
    Normalize3(direction);
    SetLightDirection(light, direction);
  }
}

namespace {

// A colour word keeps the low byte of its draw (every draw is below 256 anyway).
int16_t ColourDraw(RandomState& state, int16_t lo, int16_t hi) {
  return static_cast<int16_t>(RandomInRange(state, lo, hi) & 0xFF);
}

}  // namespace

void RandomizeLights(Lights& lights, RandomState& state, uint16_t seed) {
  state = seed;
  for (LightRecord& light : lights.light) {
    Float3 direction;
    direction.x = static_cast<float>((RandomInRange(state, 0, 800) - 400) / 400.0);
    direction.y = static_cast<float>((RandomInRange(state, 0, 800) - 400) / 400.0);
    direction.z = static_cast<float>(-(RandomInRange(state, 0, 1000) / 500.0));  // a draw of 0 gives -0
    SetLightDirection(light, direction);
    for (int k = 0; k < 4; ++k) light.specular[k] = ColourDraw(state, 220, 255);
    for (int k = 0; k < 3; ++k) light.diffuse[k] = ColourDraw(state, 100, light.specular[k]);
    for (int k = 0; k < 3; ++k) light.ambient[k] = ColourDraw(state, 1, light.diffuse[k]);
  }
}

}  // namespace kalvor
